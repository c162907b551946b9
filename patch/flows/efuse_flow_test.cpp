/*
 * Drives the eFuse flow and its helpers against a simulated adapter whose chip string selects byte
 * or DWORD behaviour. Each test sets up fuse content and run flags, makes one or more calls and
 * then compares raw fuse bytes, often against a snapshot taken before. Blank fuses read 0xFF and
 * burning only clears bits, so a voided record shows as zeros and an unchanged snapshot proves
 * that nothing was burnt. Where a result code alone could not tell two outcomes apart, the log
 * text is checked as well.
 */
#include "patch/flows/efuse_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_housekeeping.h"
#include "patch/efuse/efuse_patch_table.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

// The end of data is at 0x10 and the stray byte at 0x14, so the check has to look past four blank
// bytes instead of stopping at the first 0xFF.
TEST(CheckNICEfuseContent, StrayByteFailsWithoutRecoveryAndChangesNothing) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  nic.FillTo(0x10);
  nic.SetFuses(0x14, {0x20});
  const std::vector<uint8_t> before = nic.Fuses();
  StdoutCapture console;
  EXPECT_EQ(CheckNICEfuseContent(nic.context(), &nic.adapter()), E_PG_EFUSE_CONTENT_ERROR);
  EXPECT_EQ(nic.Fuses(), before);
  EXPECT_NE(nic.Log().find("NIC Efuse Content Byte(0x14)=0x20\n"), std::string::npos);
}

// Byte chips are burnt in place, DWORD chips in block 1, which lies 0x400 above block 0; the two
// cases expect different fuses for the same repair.
TEST(CheckNICEfuseContent, RecoveryBurnsTheStrayStretchOut) {
  struct Case {
    const char* chip;
    size_t at;
    std::vector<uint8_t> stray;
    std::vector<uint8_t> after;  // from the end of data (0x10) on
    size_t block1;               // where DWORD chips cancel (0: byte chip)
  };
  // On the byte chip the stray bytes span 0x13 to 0x15, and everything from 0x10 to 0x15 becomes
  // zero, the blank gap at 0x14 included, while 0x16 stays 0xFF. On the DWORD chip block 0 keeps
  // its 0x20 at 0x15, and the DWORDs 0x10 and 0x14 are cancelled at 0x410 to 0x417.
  const Case cases[] = {
      {"chip=KVL3330vA", 0x13, {0x20, 0xFF, 0x41}, {0, 0, 0, 0, 0, 0, 0xFF}, 0},
      {"chip=KVL3360", 0x15, {0x20}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0xFF, 0xFF, 0xFF}, 0x410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    ProfiledEfuseNic nic(c.chip);
    // This flag stands for /rec; without it the same content ends in E_PG_EFUSE_CONTENT_ERROR, as
    // in the test before.
    nic.context()->Flags.Recovery = 1;
    nic.FillTo(0x10);
    nic.SetFuses(c.at, c.stray);
    StdoutCapture console;
    EXPECT_EQ(CheckNICEfuseContent(nic.context(), &nic.adapter()), 0u) << nic.Log();
    EXPECT_EQ(nic.Fuses(0x10, c.after.size()), c.after);
    if (c.block1 != 0) {
      // Twelve bytes are read so that the third DWORD, at 0x418, is seen to stay blank: the
      // cancelled range ends with the DWORD that holds the stray byte.
      EXPECT_EQ(nic.Fuses(c.block1, 12),
                (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}))
          << "the DWORDs from the end of data to the stray byte are cancelled";
    }
    // The repair is noted in EfuseIoErr, from which WrEfuseIoErrToNic burns the status bits.
    EXPECT_NE(nic.context()->Efuse.EfuseIoErr & EFUSE_IO_ERR_RECOVERY, 0u);
    EXPECT_EQ(CheckNICEfuseContent(nic.context(), &nic.adapter()), 0u) << "clean afterwards";
  }
}

// The counter has one bit for each run in two bytes, filled from 0xBF down to 0xBE. Sixteen runs
// use up all its bits.
TEST(WriteCounter, OneBitPerRunThenMoreThanSixteen) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  const uint16_t first = EfuseWriteCountPosition(nic.context(), 0);
  const uint16_t second = EfuseWriteCountPosition(nic.context(), 1);
  EXPECT_EQ(first, 0xBF);
  EXPECT_EQ(second, 0xBE);
  StdoutCapture console;
  // The seventeenth run finds no bit left and must still return 0, so a full counter never fails a
  // programming run.
  for (int run = 0; run < 17; ++run) {
    ASSERT_EQ(CountEfuseWritingNum(nic.context(), &nic.adapter()), 0u);
  }
  // Two zero bytes can only say that at least sixteen runs took place, hence the wording of the
  // message instead of a number.
  EXPECT_EQ(nic.Fuses(0xBE, 2), (std::vector<uint8_t>{0x00, 0x00}));
  ShowEfuseWriteCount(nic.context(), &nic.adapter());
  EXPECT_NE(nic.Log().find("EFuse Write Count = More than 16\n"), std::string::npos);
}

TEST(ErrorStatus, FlagsBurnTheirBitsOnce) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  // Two flags are set at once to show that they are burnt together: 0xFF with bits 0 and 2 cleared
  // is 0xFA.
  nic.context()->Efuse.EfuseIoErr = EFUSE_IO_ERR_PRE_READ | EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED;
  StdoutCapture console;
  ASSERT_EQ(WrEfuseIoErrToNic(nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.Fuses(EfuseStatusBytePosition(nic.context()), 1), std::vector<uint8_t>{0xFA});
}

// The low digit of a record's first byte is its data length minus one, so 0x40 carries one byte
// and 0x41 two. The address follows with its high byte first.
TEST(ClearEfuseRecords, VoidsOnlyTheRecordsOfTheKindAndAddress) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  // The four records take 4 + 4 + 4 + 5 = 17 bytes. Two of them differ from the target only in
  // kind or only in address, which shows that both are compared, while the length is not.
  nic.SetFuses(0, {0x40, 0xB4, 0x1E, 0x02,          // USB 0xB41E: voided
                   0x20, 0xB4, 0x1E, 0x02,          // PLA at the same address: kept
                   0x40, 0xB4, 0x1F, 0x02,          // other USB address: kept
                   0x41, 0xB4, 0x1E, 0x01, 0x02});  // USB 0xB41E, 2 bytes: voided
  StdoutCapture console;
  ASSERT_EQ(ClearEfuseRecords(nic.context(), &nic.adapter(), CLR_PARA_USB, 0xB41E, false), 0u);
  // Voiding zeroes the whole record, header and address included. The eighteenth byte is read to
  // show that clearing stops at the end of the last record.
  EXPECT_EQ(nic.Fuses(0, 18), (std::vector<uint8_t>{0, 0, 0, 0, 0x20, 0xB4, 0x1E, 0x02, 0x40, 0xB4,
                                                    0x1F, 0x02, 0, 0, 0, 0, 0, 0xFF}));
}

// The calibration of IcCode 7 lands in the internal area; an engine that never finishes
// leaves no record.
TEST(PatchEfuse, Ic7CalibrationRecordOrNothing) {
  for (const bool stuck : {false, true}) {
    SCOPED_TRACE(stuck ? "engine never finishes" : "engine finishes");
    ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
    if (stuck) {
      // With the control register held busy the done bit never appears, so WriteCalibration uses
      // up its polls and gives up.
      nic.AddFault("busy,space=pla,addr=E460");
    }
    // The snapshot begins at 0xC8, behind the trimming bytes at 0xC5 and 0xC6. PatchIc7 burns
    // those before it starts the calibration, so they change even in the stuck case.
    const std::vector<uint8_t> internalBefore = nic.Fuses(0xC8, 0x38);
    nic.context()->QuickWaits = 1;
    StdoutCapture console;
    const uint32_t result = PatchEfuse(nic.context(), &nic.adapter(), false);
    const std::string log = nic.Log();
    if (stuck) {
      // The failure also ends PatchIc7 before its table of internal records, so this area has to
      // be completely unchanged.
      EXPECT_EQ(result, PG_FAILED);
      EXPECT_EQ(nic.Fuses(0xC8, 0x38), internalBefore);
      continue;
    }
    ASSERT_EQ(result, 0u) << log;
    const std::vector<uint8_t> internal = nic.Fuses(0xC8, 0x38);
    // 0x42 is a USB record with three data bytes, followed by the address 0xD830.
    const std::vector<uint8_t> calibration = {0x42, 0xD8, 0x30};
    const auto at =
        std::search(internal.begin(), internal.end(), calibration.begin(), calibration.end());
    ASSERT_NE(at, internal.end()) << "USB 0xD830 with three bytes";
    // Offsets 3 and 4 hold the engine's result word, which is not checked here; offset 5 is the
    // fixed tag behind it.
    EXPECT_EQ(at[5], 0x03);
    EXPECT_EQ(nic.Fuses(0xC5, 2), (std::vector<uint8_t>{0x7F, 0xF6}));
    // A second pass finds everything in place and burns nothing.
    const std::vector<uint8_t> after = nic.Fuses();
    // The fix-ups run again on every programming run, so each must recognise its own earlier
    // result; a repeated record would use up room that cannot be won back.
    ASSERT_EQ(PatchEfuse(nic.context(), &nic.adapter(), false), 0u);
    EXPECT_EQ(nic.Fuses(), after);
  }
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

// The RMA fix of the 3320 family lands in the internal area once.
TEST(PatchEfuse, RmaFixOf3320InTheInternalArea) {
  ProfiledEfuseNic nic("chip=KVL3320B,ic=4");
  StdoutCapture console;
  ASSERT_EQ(PatchEfuse(nic.context(), &nic.adapter(), false), 0u) << nic.Log();
  const std::vector<uint8_t> fuses = nic.Fuses();
  // Both records are expected back to back, six bytes for 0xBB14 and four for 0xBB17, the ten
  // bytes PatchRma asks room for.
  const std::vector<uint8_t> records = {0x42, 0xBB, 0x14, 0x00, 0xC0, 0x00, 0x40, 0xBB, 0x17, 0x00};
  // The search starts at 0xC0 so that a copy in the main area would not count.
  EXPECT_NE(std::search(fuses.begin() + 0xC0, fuses.end(), records.begin(), records.end()),
            fuses.end());
  EXPECT_EQ(nic.Fuses(0, 0xBA), std::vector<uint8_t>(0xBA, 0xFF)) << "the main area untouched";
  ASSERT_EQ(PatchEfuse(nic.context(), &nic.adapter(), false), 0u);
  EXPECT_EQ(nic.Fuses(), fuses) << "present: not written again";
}

// IcCode 8 removes the burst setting it does not want: a live record is voided.
TEST(PatchEfuse, Ic8VoidsTheUnwantedBurstRecord) {
  struct Case {
    const char* name;
    bool noBurst;
    std::vector<uint8_t> record;
  };
  // Each case holds exactly the address and data PatchIc8 looks for under that flag: 0xB464 with
  // 0x01, or 0xCFC0 with two zero bytes.
  const Case cases[] = {
      {"with /noburst", true, {0x40, 0xB4, 0x64, 0x01}},
      {"without", false, {0x41, 0xCF, 0xC0, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfiledEfuseNic nic("chip=KVL3330AM");
    nic.context()->Flags.NoBurst = c.noBurst ? 1 : 0;
    nic.SetFuses(0, c.record);
    StdoutCapture console;
    ASSERT_EQ(PatchEfuse(nic.context(), &nic.adapter(), false), 0u) << nic.Log();
    // The whole record has to read zero, its header too, not just the data bytes.
    EXPECT_EQ(nic.Fuses(0, c.record.size()), std::vector<uint8_t>(c.record.size(), 0x00));
  }
}

TEST(WrPatchToRegister, ChipWithoutAutoloadResetIsLeftAlone) {
  ProfiledEfuseNic nic("chip=KVL3320BPU");
  // A result of 0 does not tell a skipped call from a completed one, so tracing is turned on and
  // the skip message is what proves it.
  nic.context()->DbgMsgLevel |= DBG_TRACE;
  StdoutCapture console;
  EXPECT_EQ(WrPatchToRegister(nic.context(), &nic.adapter()), 0u);
  EXPECT_NE(nic.Log().find("#0 Skip WrPatchToRegister...\n"), std::string::npos) << nic.Log();
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

// DWORD chips cancel a voided record in block 1, padding included, and only when the padding
// is filler (0x00 or a byte of no record kind), the one padding check the content parser uses
// too, with its message.
TEST(ClearEfuseRecords, DwordChipCancelsWholeDwordsInBlockOne) {
  struct Case {
    const char* name;
    std::vector<uint8_t> content;
    uint32_t result;
    std::vector<uint8_t> block1;
  };
  // Nine bytes are compared: the two DWORDs of the padded record and one byte behind them, which
  // must stay blank.
  const std::vector<uint8_t> cancelled = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  const std::vector<uint8_t> untouched(9, 0xFF);
  // The record takes five bytes and is padded with three to the next DWORD. In the last case 0x5A
  // at offset 6 could be the start of a record, so the call fails before anything is cancelled.
  const Case cases[] = {
      {"padded record", {0x21, 0xE8, 0x18, 0xAB, 0xCD, 0x00, 0x00, 0x00}, 0, cancelled},
      {"padding of no record kind", {0x21, 0xE8, 0x18, 0xAB, 0xCD, 0x00, 0x05, 0x00}, 0, cancelled},
      {"padding that is not filler",
       {0x21, 0xE8, 0x18, 0xAB, 0xCD, 0x00, 0x5A, 0x00},
       E_PG_EFUSE_CHK_PADDING,
       untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfiledEfuseNic nic("chip=KVL3360");
    nic.context()->DbgMsgLevel |= DBG_TRACE;
    nic.SetFuses(0, c.content);
    StdoutCapture console;
    EXPECT_EQ(ClearEfuseRecords(nic.context(), &nic.adapter(), CLR_PARA_PLA, 0xE818, false),
              c.result);
    EXPECT_EQ(nic.Fuses(0x400, c.block1.size()), c.block1);
    EXPECT_EQ(nic.Fuses(0, c.content.size()), c.content) << "block 0 is never touched";
    if (c.result != 0) {
      EXPECT_NE(nic.Log().find("#0 Check Efuse Padding Data Failed!!! type = 4, offset = 6, "
                               "data = 5A\n"),
                std::string::npos)
          << nic.Log();
      EXPECT_NE(nic.Log().find("Clear Efuse Parameters Fail, Flag = 0x1 Reg = 0x0\n"),
                std::string::npos)
          << nic.Log();
    }
  }
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

// The end is exclusive, as in LoadEfuseImage: an end of 7 writes positions 0 to 6.
struct LoadCase {
  const char* name;
  const char* chip;
  std::vector<uint8_t> image;  // from position 0, the rest 0xFF
  uint32_t end;
  uint32_t result;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

// A map image goes into a blank eFuse as it is, or not at all.
class LoadEfuseImageTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadEfuseImageTest, WritesTheImageIntoABlankEfuseOnly) {
  const LoadCase& c = GetParam();
  ProfiledEfuseNic nic(c.chip);
  // Positions behind the image have to be 0xFF, the value of a blank fuse, as the map reader
  // leaves them.
  nic.context()->Efuse.EfuseImage.fill(0xFF);
  std::copy(c.image.begin(), c.image.end(), nic.context()->Efuse.EfuseImage.begin());
  const std::vector<uint8_t> before = nic.Fuses();
  StdoutCapture console;
  EXPECT_EQ(LoadEfuseImage(nic.context(), &nic.adapter(), c.end), c.result) << nic.Log();
  // A refused image must not be written in part, so the whole eFuse is compared and not just the
  // image's range.
  if (c.result != 0) {
    EXPECT_EQ(nic.Fuses(), before);
    return;
  }
  EXPECT_EQ(nic.Fuses(0, c.image.size()), c.image);
  // Each successful case has an image exactly as long as its end, so the byte at that index is the
  // first one that must stay blank.
  EXPECT_EQ(nic.Fuses()[c.image.size()], 0xFF);
}

// An end of 3 is no multiple of 4, so the DWORD chip refuses it, while the byte chip accepts 7.
// The names become part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LoadEFuse, LoadEfuseImageTest,
    ::testing::Values(
        LoadCase{"ByteChip", "chip=KVL3330vA", {0x40, 0xB4, 0x1E, 0x02, 0x00, 0x20, 0xE8}, 7, 0},
        LoadCase{"DwordChip", "chip=KVL3360", {0x20, 0xE8, 0x18, 0xAB}, 4, 0},
        LoadCase{"DwordChipUnalignedEnd",
                 "chip=KVL3360",
                 {0x20, 0xE8, 0x18},
                 3,
                 E_PG_EFUSE_NOT_DW_ALIGN}),
    [](const auto& info) { return std::string(info.param.name); });

// The blank check reaches past the range to be written: the image ends at 4, yet the used counter
// byte at 0xBF is enough to refuse it.
TEST(LoadEfuseImage, RefusesAnEfuseThatIsNotBlank) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  nic.SetFuses(0xBF, {0xFE});  // one programming run already counted
  nic.context()->Efuse.EfuseImage.fill(0xFF);
  // The image needs a byte that differs from 0xFF; otherwise unchanged fuses would prove nothing.
  nic.context()->Efuse.EfuseImage[0] = 0x40;
  const std::vector<uint8_t> before = nic.Fuses();
  StdoutCapture console;
  EXPECT_EQ(LoadEfuseImage(nic.context(), &nic.adapter(), 4), E_PG_EFUSE_NOT_EMPTY);
  EXPECT_EQ(nic.Fuses(), before);
  EXPECT_NE(nic.Log().find("Error: EFUSE not empty !!! offset = bf, data = fe\n"),
            std::string::npos)
      << nic.Log();
}

}  // namespace KV_UNITY_ID
