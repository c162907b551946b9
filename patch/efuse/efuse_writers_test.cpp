/*
 * Drives the record writers against NICs built from a chip profile, presets the end of the written
 * data or a fault, and compares the raw fuse bytes afterwards. The first suites pin the layout and
 * the room check; the following ones make burns fail or lose their status and check the burn-out,
 * the rewrite and the shared retry count. The last test repeats a UPHY rewrite with failing reads
 * and walks the fuses to count the live records.
 */
#include "patch/efuse/efuse_writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_layout.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_seek.h"
#include "tests/support/efuse_profiled_nic.h"
#include "tests/support/efuse_read_sweep.h"

namespace KV_UNITY_ID {

using Writer = std::function<uint32_t(IoRequest*, Adapter*)>;

const uint8_t kOne[] = {0xAB};
const uint8_t kTwo[] = {0x11, 0x22};
const uint8_t kThree[] = {0x11, 0x22, 0x33};

struct LayoutCase {
  const char* name;
  const char* chip;
  // Sets the alignment the writer meets: 0x20 and 0x21 take the odd-start chip down different
  // paths.
  uint16_t end;  // end of the written data before the write
  Writer write;
  std::vector<uint8_t> bytes;  // what lands from `end` on
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// Records land at the end of the data with the alignment and padding of the chip.
class RecordLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RecordLayout, LandsAsTheChipWantsIt) {
  const LayoutCase& c = GetParam();
  ProfiledEfuseNic nic(c.chip);
  nic.FillTo(c.end);
  StdoutCapture console;
  ASSERT_EQ(c.write(nic.context(), &nic.adapter()), 0u) << nic.Log();
  std::vector<uint8_t> expected = c.bytes;
  expected.push_back(0xFF);  // and nothing behind it
  EXPECT_EQ(nic.Fuses(c.end, expected.size()), expected);
  // A count of 0 shows that the bytes come from a first attempt, not from a rewrite behind a
  // burnt-out record.
  EXPECT_EQ(nic.context()->Efuse.EfuseRetryCount, 0u);
}

// The type byte carries the length minus one in its low bits: PLA writes one byte as 0x20 and two
// as 0x21, USB three as 0x42. On the DWORD chip the record grows to the next multiple of 4, so a
// 5-byte GPHY record takes 8, while a 4-byte PLA record gets no padding.
const LayoutCase kLayouts[] = {
    {"PlaOneByteOnDwordChipTakesFour",
     "chip=KVL3360",
     0x10,
     [](IoRequest* c, Adapter* a) { return EfuseWritePLA(c, a, 0xE818, 1, kOne, EFUSE_MAIN_AREA); },
     {0x20, 0xE8, 0x18, 0xAB}},
    {"PlaTwoBytesOnDwordChipTakeEight",
     "chip=KVL3360",
     0x10,
     [](IoRequest* c, Adapter* a) { return EfuseWritePLA(c, a, 0xE818, 2, kTwo, EFUSE_MAIN_AREA); },
     {0x21, 0xE8, 0x18, 0x11, 0x22, 0x00, 0x00, 0x00}},
    {"GphyOnDwordChipTakesEight",
     "chip=KVL3360",
     0x20,
     [](IoRequest* c, Adapter* a) { return EfuseWriteGPHY(c, a, 0xA408, 0x0DE1); },
     {0x80, 0xA4, 0x08, 0x0D, 0xE1, 0x00, 0x00, 0x00}},
    {"Uphy20OnDwordChipTakesFour",
     "chip=KVL3360",
     0x20,
     [](IoRequest* c, Adapter* a) { return EfuseWriteUPHY20(c, a, 3, 0x55, EFUSE_MAIN_AREA); },
     {0xA3, 0x55, 0x00, 0x00}},
    {"UsbOnByteChip",
     "chip=KVL3330vA",
     0x05,
     [](IoRequest* c, Adapter* a) { return EfuseWriteUSB(c, a, 0xB41E, 1, kOne, EFUSE_MAIN_AREA); },
     {0x40, 0xB4, 0x1E, 0xAB}},
    {"SwDefKeepsValueLowByteFirst",
     "chip=KVL3330vA",
     0x07,
     [](IoRequest* c, Adapter* a) { return EfuseWriteSWDef(c, a, 0x03, 0x1234); },
     {0xC3, 0x00, 0x34, 0x12}},
    {"DashOcpOnDwordChip",
     "chip=KVL3360",
     0x08,
     [](IoRequest* c, Adapter* a) { return EfuseWriteDashOcp(c, a, 0x00E01234, 2, kTwo); },
     {0xE1, 0x00, 0xE0, 0x12, 0x34, 0x11, 0x22, 0x00}},
    // The odd-start chip: a 2-byte record at an even end is split into two 1-byte records.
    {"UsbTwoBytesOddStartChipEvenEnd",
     "chip=KVL3320B,ic=3",
     0x20,
     [](IoRequest* c, Adapter* a) { return EfuseWriteUSB(c, a, 0xB41E, 2, kTwo, EFUSE_MAIN_AREA); },
     {0x00, 0x40, 0xB4, 0x1E, 0x11, 0x40, 0xB4, 0x1F, 0x22}},
    {"UsbThreeBytesOddStartChipEvenEnd",
     "chip=KVL3320B,ic=3",
     0x20,
     [](IoRequest* c, Adapter* a) {
       // An odd length is not split; at the even end 0x20 it gets one 0x00 filler and starts at
       // 0x21.
       return EfuseWriteUSB(c, a, 0xB41E, 3, kThree, EFUSE_MAIN_AREA);
     },
     {0x00, 0x42, 0xB4, 0x1E, 0x11, 0x22, 0x33}},
    {"UsbThreeBytesOddStartChipOddEnd",
     "chip=KVL3320B,ic=3",
     0x21,
     [](IoRequest* c, Adapter* a) {
       // The end is odd already, so the record follows without a filler.
       return EfuseWriteUSB(c, a, 0xB41E, 3, kThree, EFUSE_MAIN_AREA);
     },
     {0x42, 0xB4, 0x1E, 0x11, 0x22, 0x33}},
    // A UPHY 2.0 record never straddles a 16-byte row on the 3320 family.
    {"Uphy20On3320SkipsToTheNextRow",
     "chip=KVL3320B,ic=4",
     0x2E,
     [](IoRequest* c, Adapter* a) { return EfuseWriteUPHY20(c, a, 3, 0x55, EFUSE_MAIN_AREA); },
     {0x00, 0x00, 0xA3, 0x55}},
    {"Uphy20OnOddStartChipIsFollowedByAFiller",
     "chip=KVL3320B,ic=3",
     0x10,
     [](IoRequest* c, Adapter* a) { return EfuseWriteUPHY20(c, a, 3, 0x55, EFUSE_MAIN_AREA); },
     {0xA3, 0x55, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(Writers, RecordLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoomCase {
  const char* name;
  // With 4, a 4-byte record fills limit - 4 to limit - 1; with 3, its last byte would fall on the
  // limit byte.
  uint16_t endBeforeLimit;  // bytes between the end of data and the limit byte
  uint32_t result;
};

void PrintTo(const RoomCase& c, std::ostream* os) {
  *os << c.name;
}

// A 4-byte record needs four bytes before the limit byte; the limit byte stays blank.
class RecordRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RecordRoom, FitsExactlyOrNotAtAll) {
  const RoomCase& c = GetParam();
  ProfiledEfuseNic nic("chip=KVL3330vA");
  const uint32_t limit = nic.context()->Efuse.EfuseAutoloadEnd;
  nic.FillTo(limit - c.endBeforeLimit);
  const std::vector<uint8_t> before = nic.Fuses();
  StdoutCapture console;
  EXPECT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE818, 1, kOne, EFUSE_MAIN_AREA),
            c.result);
  EXPECT_EQ(nic.Fuses()[limit], 0xFF);
  if (c.result != 0) {
    EXPECT_EQ(nic.Fuses(), before);
    // Even with the end exactly at the limit the second text is printed; the first belongs to an
    // end past the limit.
    EXPECT_NE(nic.Log().find("Wr PLA 2 Efuse is full!!!\n"), std::string::npos) << nic.Log();
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, RecordRoom,
                         ::testing::Values(RoomCase{"ExactFit", 4, 0},
                                           RoomCase{"OneByteShort", 3, E_PG_EFUSE_FULL},
                                           RoomCase{"NoRoomAtAll", 0, E_PG_EFUSE_FULL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordRetry, WeakCellRecordIsBurntOutAndWrittenAgainBehindIt) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  nic.FillTo(0x10);
  // A weak bit fails the first burn and takes the next one, which is why the same byte can still
  // be burnt out to 0x00.
  nic.AddFault("efuse-weak,pos=12,bits=01");  // the address low byte 0x18 needs bit 0 burnt
  StdoutCapture console;
  ASSERT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE818, 1, kOne, EFUSE_MAIN_AREA), 0u);
  // The failed record at 0x10 to 0x13 is all 0x00 and the new one follows at 0x14; the last 0xFF
  // shows that nothing comes behind it.
  EXPECT_EQ(nic.Fuses(0x10, 9), (std::vector<uint8_t>{0, 0, 0, 0, 0x20, 0xE8, 0x18, 0xAB, 0xFF}));
  EXPECT_EQ(nic.context()->Efuse.EfuseRetryCount, 1u);
  // Equality, not a bit test: recovery is noted and the count-exceeded flag stays clear.
  EXPECT_EQ(nic.context()->Efuse.EfuseIoErr, uint32_t{EFUSE_IO_ERR_RECOVERY});
  EXPECT_NE(nic.Log().find("Write Efuse Failed !!! retry 1-times start...\n"), std::string::npos);
}

TEST(RecordRetry, DwordChipCancelsTheFailedDwordInBlockOne) {
  ProfiledEfuseNic nic("chip=KVL3360");
  nic.FillTo(0x10);
  nic.AddFault("efuse-weak,pos=11,bits=01");  // address high byte 0xE8
  StdoutCapture console;
  ASSERT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE818, 1, kOne, EFUSE_MAIN_AREA), 0u);
  // Block 1 starts at 0x400, so the DWORD at 0x10 is cancelled at 0x410; the four 0xFF show that
  // the next DWORD is not cancelled with it.
  EXPECT_EQ(nic.Fuses(0x410, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(nic.Fuses(0x14, 5), (std::vector<uint8_t>{0x20, 0xE8, 0x18, 0xAB, 0xFF}));
}

// The budget is the run's: a fourth failed record ends the run, whichever record it is.
TEST(RecordRetry, FourthFailureOfTheRunExceedsTheBudget) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  nic.FillTo(0x10);
  // The positions follow the attempts. The first write fails at 0x10 and lands at 0x14; the second
  // fails at 0x18, 0x1C and 0x20, which makes four failures in one context.
  for (const char* fault : {"efuse-weak,pos=10,bits=01", "efuse-weak,pos=18,bits=01",
                            "efuse-weak,pos=1C,bits=01", "efuse-weak,pos=20,bits=01"}) {
    nic.AddFault(fault);  // the type byte 0x20 of each attempt needs bit 0 burnt
  }
  StdoutCapture console;
  EXPECT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE818, 1, kOne, EFUSE_MAIN_AREA), 0u);
  // Three failures of this record alone would stay within the budget; the one left over from the
  // first write tips it.
  EXPECT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE81C, 1, kOne, EFUSE_MAIN_AREA),
            E_PG_EFUSE_RETRY_EXCEED);
  EXPECT_EQ(nic.context()->Efuse.EfuseRetryCount, 4u);
  EXPECT_NE(nic.context()->Efuse.EfuseIoErr & EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED, 0u);
  EXPECT_EQ(nic.Fuses(0x14, 4), (std::vector<uint8_t>{0x20, 0xE8, 0x18, 0xAB}));
  // Twelve bytes are the three failed 4-byte attempts of the second write, 0x18 to 0x23.
  std::vector<uint8_t> burntOut(12, 0x00);
  burntOut.push_back(0xFF);
  EXPECT_EQ(nic.Fuses(0x18, 13), burntOut)
      << "every failed attempt is burnt out, nothing is left half-written";
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

struct LostStatusCase {
  const char* name;
  const char* chip;
  const char* fault;  // the program command's transfer
  // On the byte chip this is the record's own place, 0; on the DWORD chip it is the same offset in
  // block 1, 0x400.
  size_t cancelled;   // where the failed record is burnt out or cancelled
  size_t rewritten;   // where it lands again
};

void PrintTo(const LostStatusCase& c, std::ostream* os) {
  *os << c.name;
}

// The chip burnt the record but its status was lost on the way back: the tool cannot know, so
// the record is burnt out and written again, and nothing is lost or garbled on the way.
class EfuseLostStatus : public ::testing::TestWithParam<LostStatusCase> {};

TEST_P(EfuseLostStatus, RecordIsBurntOutAndWrittenAgain) {
  const LostStatusCase& c = GetParam();
  ProfiledEfuseNic nic(c.chip);
  // The count in `at` depends on how many commands precede the program command, so a seek or write
  // that issues another one needs new numbers in the table.
  nic.AddFault(c.fault);
  StdoutCapture console;
  ASSERT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE818, 1, kOne, EFUSE_MAIN_AREA), 0u)
      << nic.Log();
  EXPECT_EQ(nic.context()->Efuse.EfuseRetryCount, 1u);
  EXPECT_EQ(nic.Fuses(c.cancelled, 4), std::vector<uint8_t>(4, 0x00));
  EXPECT_EQ(nic.Fuses(c.rewritten, 5), (std::vector<uint8_t>{0x20, 0xE8, 0x18, 0xAB, 0xFF}));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, EfuseLostStatus,
    ::testing::Values(
        // Byte chip: the seek's read command, the write's read command, then its program.
        LostStatusCase{"ByteChip", "chip=KVL3330vA",
                       "transfer,dir=write,space=pla,addr=DD00,at=3,lost=status", 0, 4},
        // DWORD chip: the seek's read command, then the program command.
        LostStatusCase{"DwordChip", "chip=KVL3360",
                       "transfer,dir=write,space=pla,addr=DD04-DD05,at=2,lost=status", 0x400, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

TEST(CheckEfuseAlign, OnlyDwordChipsNeedWholeDwords) {
  struct Case {
    const char* chip;
    uint32_t position;
    uint32_t length;
    uint32_t result;
  };
  // The DWORD rows break one condition at a time, position 6 and then length 7; the byte chip
  // passes with both odd.
  const Case cases[] = {
      {"chip=KVL3360", 8, 8, 0},
      {"chip=KVL3360", 6, 8, E_PG_EFUSE_NOT_DW_ALIGN},
      {"chip=KVL3360", 8, 7, E_PG_EFUSE_NOT_DW_ALIGN},
      {"chip=KVL3330vA", 7, 5, 0},
  };
  for (const Case& c : cases) {
    ProfiledEfuseNic nic(c.chip);
    StdoutCapture console;
    EXPECT_EQ(CheckEfuseAlign(nic.context(), &nic.adapter(), c.position, c.length), c.result)
        << c.chip << " " << c.position << "+" << c.length;
  }
}

TEST(EfuseWriteInvalidCmd, OnlyTheReadBackCounts) {
  struct Case {
    const char* name;
    const char* fault;
    uint32_t result;
  };
  const Case cases[] = {
      {"burns at once", nullptr, 0},
      {"weak fuse needs a second burn", "efuse-weak,pos=30,bits=80", 0},
      {"a fuse that never burns", "efuse-unburnable,pos=30,bits=01", E_PG_EFUSE_RETRY_EXCEED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfiledEfuseNic nic("chip=KVL3330vA");
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    StdoutCapture console;
    EXPECT_EQ(EfuseWriteInvalidCmd(nic.context(), &nic.adapter(), 0x30), c.result);
    // The unburnable bit 0 stays 1 while the other seven burn, so the byte ends as 0x01.
    EXPECT_EQ(nic.Fuses(0x30, 1)[0], c.result == 0 ? 0x00 : 0x01);
  }
}

TEST(EfuseReplaceByteData, ChangesNothingAndRefusesDwordChips) {
  ProfiledEfuseNic byteChip("chip=KVL3330vA");
  // A whole PLA record, one byte 0x01 at 0xDC26, gives the walk something to visit and a byte it
  // could have changed.
  byteChip.SetFuses(0, {0x20, 0xDC, 0x26, 0x01});
  const std::vector<uint8_t> before = byteChip.Fuses();
  StdoutCapture console;
  EXPECT_EQ(EfuseReplaceByteData(byteChip.context(), &byteChip.adapter(), 0x00), 0u);
  EXPECT_EQ(byteChip.Fuses(), before);
  ProfiledEfuseNic dwordChip("chip=KVL3360");
  EXPECT_EQ(EfuseReplaceByteData(dwordChip.context(), &dwordChip.adapter(), 0x00),
            E_PG_EFUSE_FATAL);
}

// Writers refuse what they cannot write before touching the eFuse.
TEST(RecordWriters, RefuseOutOfRangeLengthsAndChipsWithoutRecords) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  // 33 bytes, one more than a PLA or USB record holds, so the over-long request still points at
  // readable memory.
  const uint8_t data[33] = {};
  const std::vector<uint8_t> before = nic.Fuses();
  StdoutCapture console;
  EXPECT_EQ(EfuseWritePLA(nic.context(), &nic.adapter(), 0xE000, 0, data, EFUSE_MAIN_AREA),
            PG_FAILED);
  EXPECT_EQ(EfuseWriteUSB(nic.context(), &nic.adapter(), 0xE000, 33, data, EFUSE_MAIN_AREA),
            PG_FAILED);
  EXPECT_EQ(EfuseWriteDashOcp(nic.context(), &nic.adapter(), 0x1000, 17, data), PG_FAILED);
  // Done last: with no record version the length cases would be refused for this reason and prove
  // nothing.
  nic.context()->HwSuppOtpVer = 0;
  EXPECT_EQ(EfuseWriteGPHY(nic.context(), &nic.adapter(), 0xA400, 0x1800), PG_FAILED);
  EXPECT_EQ(nic.Fuses(), before);
}

struct UphyRewrite {
  const char* name;
  RecordKind kind;
  uint8_t reg;
  std::function<uint32_t(IoRequest*, Adapter*, uint16_t)> write;
  std::function<EncodedRecord(uint16_t)> encode;
};

// The live records of `kind` for register `reg` in the main area, as raw bytes.
std::vector<std::vector<uint8_t>> LiveRecords(ProfiledEfuseNic& nic, RecordKind kind, uint8_t reg) {
  // Works on a copy of the fuse contents rather than reading through the chip, so a read fault
  // cannot hide a record from the count.
  const std::vector<uint8_t> fuses = nic.Fuses();
  const uint8_t version = nic.context()->HwSuppOtpVer;
  const ContentByteReader read = [&fuses](uint32_t position, uint8_t& value) {
    // Past the end the reader yields 0xFF and false, so the walk cannot index outside the copy.
    value = position < fuses.size() ? fuses[position] : 0xFF;
    return position < fuses.size();
  };
  std::vector<std::vector<uint8_t>> live;
  const ContentArea area = EfuseSeekArea(nic.context(), false);
  WalkContent(area, area.first, version, read, [&](uint32_t position, uint8_t, RecordKind k) {
    const auto record = std::span(fuses).subspan(position);
    const std::optional<DecodedRecord> decoded = DecodeRecord(record, version);
    // Both kind and address must match, since another register of the same kind may be live too.
    // The empty check has to come before the dereference.
    if (k == kind && decoded && decoded->address == reg) {
      live.emplace_back(record.begin(), record.begin() + decoded->size);
    }
    // The walk goes on after a match, because a second live record is just what the callers look
    // for.
    return VisitStep::Continue;
  });
  return live;
}

// A new value for a UPHY register voids the live record first. A read failing in that seek
// fails the write: before, the void was skipped and the chip held two records for the register.
TEST(UphyRecordRewrite, NeverLeavesTwoLiveRecordsWhateverReadFails) {
  const UphyRewrite cases[] = {
      {"UPHY 2.0", RecordKind::Uphy20Access, 3,
       [](IoRequest* c, Adapter* a, uint16_t v) {
         return EfuseWriteUPHY20(c, a, 3, static_cast<uint8_t>(v), EFUSE_MAIN_AREA);
       },
       [](uint16_t v) { return EncodeUphy20Record(3, static_cast<uint8_t>(v)); }},
      {"UPHY 3.0", RecordKind::Uphy30Access, 0x07,
       [](IoRequest* c, Adapter* a, uint16_t v) {
         return EfuseWriteUPHY30(c, a, 0x07, v, EFUSE_MAIN_AREA);
       },
       [](uint16_t v) { return EncodeUphy30Record(0x07, v); }},
  };
  for (const UphyRewrite& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t failures = 0;
    // SweepReads takes a preparation, the write under test and a check of its result. The old
    // value 0x11 is written first, so the write of 0x22 has a live record to void.
    const uint32_t reads = SweepReads(
        "chip=KVL3330vA,ic=7",
        [&](ProfiledEfuseNic& nic) {
          StdoutCapture console;
          ASSERT_EQ(c.write(nic.context(), &nic.adapter(), 0x11), 0u);
          ASSERT_EQ(LiveRecords(nic, c.kind, c.reg).size(), 1u);
        },
        [&](ProfiledEfuseNic& nic) { return c.write(nic.context(), &nic.adapter(), 0x22); },
        [&](ProfiledEfuseNic& nic, uint32_t code) {
          const std::vector<std::vector<uint8_t>> live = LiveRecords(nic, c.kind, c.reg);
          if (code != 0) {
            ++failures;
            // Zero is allowed, as the void may be done and the append not. Two is the state the
            // write must avoid.
            EXPECT_LE(live.size(), 1u);
            return;
          }
          const EncodedRecord expected = c.encode(0x22);
          ASSERT_EQ(live.size(), 1u);
          // On success the survivor must hold 0x22, so an old record left in place fails here.
          EXPECT_EQ(live[0], std::vector<uint8_t>(expected.bytes.begin(),
                                                  expected.bytes.begin() + expected.size));
        });
    // Guards against an empty sweep: without a read counted, or without one failure passed to the
    // caller, the checks above would pass without having tested the failing case.
    EXPECT_GT(reads, 0u);
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace KV_UNITY_ID
