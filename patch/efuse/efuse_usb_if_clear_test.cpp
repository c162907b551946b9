/*
 * Places encoded records and patch sequences in the fuses of a profiled NIC, runs EfuseClearUsbIf,
 * and reads the same positions back to see which bytes became 0x00. The table-driven suite covers
 * the byte chips, where a voided record is overwritten in place. The later tests cover the skip
 * notice, the DWORD chip, where cancelling shows in block 1 instead, and a fuse that will not
 * burn.
 */
#include "patch/efuse/efuse_usb_if_clear.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "patch/autoload/record_layout.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_patch_sequences.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// The dereference relies on EncodeUsbRecord accepting the data, so callers pass 1 to 32 bytes. The
// result is a three-byte header and the data: Usb(0xB41E, {0x02}) gives 40 B4 1E 02.
Bytes Usb(uint16_t address, Bytes data) {
  const EncodedRecord record = *EncodeUsbRecord(address, data);
  return Bytes(record.View().begin(), record.View().end());
}

// The value goes high byte first: Gphy(0xBC06, 0x01D0) gives 80 BC 06 01 D0.
Bytes Gphy(uint16_t address, uint16_t value) {
  const EncodedRecord record = EncodeGphyRecord(address, value);
  return Bytes(record.View().begin(), record.View().end());
}

// A stored sequence; `changed` (when set) is a byte of it burnt to another value.
Bytes Sequence(PatchSequence which, size_t changed = SIZE_MAX) {
  // Begin and end come from two calls, so PatchSequenceBytes has to return a view of one fixed
  // array; a container returned by value would yield iterators of two different objects.
  Bytes bytes(PatchSequenceBytes(which).begin(), PatchSequenceBytes(which).end());
  if (changed != SIZE_MAX) {
    // The index must name a byte that is not 0x00 already, or the sequence would still be whole
    // and the case would test nothing.
    bytes[changed] = 0x00;
  }
  return bytes;
}

// The first `count` bytes of a sequence, placed so that the written data end right behind them.
Bytes Truncated(PatchSequence which, size_t count) {
  Bytes bytes = Sequence(which);
  // `count` has to stay below the sequence length, because resize would otherwise pad with 0x00
  // instead of cutting.
  bytes.resize(count);
  return bytes;
}

struct Placed {
  Bytes bytes;
  // True expects each byte to be 0x00 afterwards; false expects the bytes as placed, or on the
  // DWORD chip a blank 0xFF mirror in block 1.
  bool voided;
};

struct UsbIfCase {
  const char* name;
  const char* chip;
  bool typeC;
  std::vector<Placed> records;  // in order from the start of the main area
  bool atAutoloadEnd;           // the records end exactly where the autoload area ends
  const char* logText;          // expected in the log; null: none
  const char* absentText;       // never in the log; null: none
};

void PrintTo(const UsbIfCase& c, std::ostream* os) {
  *os << c.name;
}

// Several rows differ from a neighbour in one point: 0x01D0 at 0xBC06 is voided and 0x01D1 is
// kept. The table is filled during static initialisation by calls to the encoders and
// PatchSequenceBytes, so the data behind those must not itself depend on a dynamic initialiser in
// another source file.
const UsbIfCase kCases[] = {
    {"Ic8RecordsPresent",
     "chip=KVL3330AM",
     false,
     {{Gphy(0xBC06, 0x01D0), true},
      {Usb(0xB41E, {0x02}), false},
      {Usb(0xD41A, {0x32}), true},
      {Usb(0xC0BC, {0x06}), true},
      {Usb(0xC0C9, {0x00}), true}},
     false,
     "Efuse Clear USB-IF\n",
     "failed"},
    {"Ic8OtherValuesKept",
     "chip=KVL3330AM",
     false,
     {{Gphy(0xBC06, 0x01D1), false}, {Usb(0xD41A, {0x36}), false}, {Usb(0xC0BC, {0x07}), false}},
     false,
     "Efuse Clear USB-IF\n",
     nullptr},
    {"Ic8TypeCWhole",
     "chip=KVL3330AM",
     true,
     {{Sequence(PatchSequence::kTypeCIc8), true}},
     false,
     "Clear USB IF Usb Type C Compliance patch\n",
     "Skip"},
    {"Ic8TypeCWithoutOption",
     "chip=KVL3330AM",
     false,
     {{Sequence(PatchSequence::kTypeCIc8), false}},
     false,
     nullptr,
     "Usb Type C"},
    {"Ic8TypeCLastByteDiffers",
     "chip=KVL3330AM",
     true,
     {{Sequence(PatchSequence::kTypeCIc8, 100), false}},
     false,
     nullptr,
     "Usb Type C"},
    {"Ic8TypeCCutByAutoloadEnd",
     "chip=KVL3330AM",
     true,
     {{Truncated(PatchSequence::kTypeCIc8, 72), false}},
     true,
     "Skip clearing USB IF Usb Type C Compliance patch\n",
     "Clear USB IF Usb"},
    {"Ic9RecordsAndExchangePresent",
     "chip=KVL3330vC",
     false,
     {{Gphy(0xA400, 0x1800), true},
      {Sequence(PatchSequence::kUsbBcdExchange), true},
      {Usb(0xC0C9, {0x00}), true}},
     false,
     "Clear USB IF exchange USB_BCD\n",
     "Skip"},
    {"Ic9ExchangeOneByteDiffers",
     "chip=KVL3330vC",
     false,
     {{Sequence(PatchSequence::kUsbBcdExchange, 20), false}, {Usb(0xC0C9, {0x00}), true}},
     false,
     nullptr,
     "exchange USB_BCD"},
    {"Ic9ExchangeCutByAutoloadEnd",
     "chip=KVL3330vC",
     false,
     {{Truncated(PatchSequence::kUsbBcdExchange, 30), false}},
     true,
     "Skip clearing USB IF exchange USB_BCD\n",
     "Clear USB IF exchange"},
    {"Ic9TypeCWhole",
     "chip=KVL3330vC",
     true,
     {{Sequence(PatchSequence::kTypeCIc9), true}},
     false,
     "Clear USB IF Usb Type C Compliance patch\n",
     nullptr},
    {"Ic9TypeCFirstDataByteDiffers",
     "chip=KVL3330vC",
     true,
     {{Sequence(PatchSequence::kTypeCIc9, 40), false}},
     false,
     nullptr,
     "Usb Type C"},
    {"Ic10RecordsPresent",
     "chip=KVL3330BvA",
     false,
     {{Usb(0xD26C, {0x10, 0x03}), true}, {Usb(0xC0C9, {0x00}), true}},
     false,
     "Efuse Clear USB-IF\n",
     nullptr},
    {"Ic11OtherValueKept",
     "chip=KVL3330BvB",
     false,
     {{Usb(0xD26C, {0x10, 0x04}), false}, {Usb(0xC0C9, {0x01}), false}},
     false,
     "Efuse Clear USB-IF\n",
     nullptr},
    {"Ic7HasNothingToRemove",
     "chip=KVL3330vA,ic=7",
     true,
     {{Usb(0xC0C9, {0x00}), false}, {Sequence(PatchSequence::kTypeCIc9), false}},
     false,
     "Efuse Clear USB-IF\n",
     "Usb Type C"},
};

class UsbIfClear : public ::testing::TestWithParam<UsbIfCase> {};

// Only records and sequences found as the patches wrote them are voided; the rest stays.
TEST_P(UsbIfClear, VoidsOnlyWhatThePatchesWrote) {
  const UsbIfCase& c = GetParam();
  ProfiledEfuseNic nic(c.chip);
  IoRequest* context = nic.context();
  context->Flags.IfTypeC = c.typeC ? 1 : 0;
  size_t length = 0;
  for (const Placed& p : c.records) {
    length += p.bytes.size();
  }
  size_t at = context->Efuse.EfuseSkipByte;
  if (c.atAutoloadEnd) {
    // The lengths are summed first so that the last placed byte lies just before EfuseAutoloadEnd;
    // the 72 bytes of the cut Type-C row start at EfuseAutoloadEnd - 72. Filling up to there
    // leaves no blank gap in front of them.
    nic.FillTo(context->Efuse.EfuseAutoloadEnd - length);
    at = context->Efuse.EfuseAutoloadEnd - length;
  }
  const size_t first = at;
  for (const Placed& p : c.records) {
    nic.SetFuses(at, p.bytes);
    at += p.bytes.size();
  }
  // Taken before the run, so a burn that overshoots the last record shows up as a difference.
  const Bytes behind = nic.Fuses(at, 16);
  StdoutCapture console;
  EXPECT_EQ(EfuseClearUsbIf(context, &nic.adapter()), 0u) << nic.Log();
  at = first;
  for (const Placed& p : c.records) {
    EXPECT_EQ(nic.Fuses(at, p.bytes.size()), p.voided ? Bytes(p.bytes.size(), 0x00) : p.bytes)
        << "record at " << at << "\n"
        << nic.Log();
    at += p.bytes.size();
  }
  EXPECT_EQ(nic.Fuses(at, 16), behind) << "nothing burnt behind the records";
  if (c.logText != nullptr) {
    EXPECT_NE(nic.Log().find(c.logText), std::string::npos) << nic.Log();
  }
  if (c.absentText != nullptr) {
    EXPECT_EQ(nic.Log().find(c.absentText), std::string::npos) << nic.Log();
  }
}

INSTANTIATE_TEST_SUITE_P(ByChip, UsbIfClear, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The skip notice is the only yellow line, with its leading blank on the console alone.
TEST(UsbIfClearNotices, ConsoleAndLogFormsOfTheSkip) {
  ProfiledEfuseNic nic("chip=KVL3330vC");
  IoRequest* context = nic.context();
  const Bytes cut = Truncated(PatchSequence::kUsbBcdExchange, 20);
  const size_t at = context->Efuse.EfuseAutoloadEnd - cut.size();
  nic.FillTo(at);
  nic.SetFuses(at, cut);
  StdoutCapture console;
  EXPECT_EQ(EfuseClearUsbIf(context, &nic.adapter()), 0u);
  EXPECT_NE(console.Text().find(" Skip clearing USB IF exchange USB_BCD\n"), std::string::npos)
      << console.Text();
  // The newline in front pins the text to the start of a log line, so a leading blank carried into
  // the log would fail the match.
  EXPECT_NE(nic.Log().find("\nSkip clearing USB IF exchange USB_BCD\n"), std::string::npos)
      << nic.Log();
}

// The DWORD chips (codes 13 and 14) cancel in block 1; the force-super-speed record is
// recognised by the chip's live register value with the force bit set.
TEST(UsbIfClearDwordChip, VoidsTheRecordsInBlockOne) {
  ProfiledEfuseNic nic("chip=KVL3360");
  IoRequest* context = nic.context();
  uint8_t live = 0;
  // The register helpers return nonzero for success, the reverse of the 0 that the eFuse functions
  // return.
  ASSERT_NE(ReadRegByte(context, &nic.adapter(), REG_USB, 0xCFEF, live), 0u);
  const std::vector<Placed> records = {
      {Usb(0xCFCD, {0x49}), true},
      {Usb(0xCFEF, {static_cast<uint8_t>(live | 0x08)}), true},
      {Usb(0xC09E, {0x0C}), false},
  };
  const size_t first = context->Efuse.EfuseSkipByte;
  size_t at = first;
  for (const Placed& p : records) {
    nic.SetFuses(at, p.bytes);
    at += p.bytes.size();
  }
  const Bytes block0 = nic.Fuses(first, at - first);
  StdoutCapture console;
  EXPECT_EQ(EfuseClearUsbIf(context, &nic.adapter()), 0u) << nic.Log();
  EXPECT_EQ(nic.Fuses(first, at - first), block0) << "block 0 is never touched";
  at = first;
  for (const Placed& p : records) {
    // A record at offset p of block 0 is cancelled at EfuseBlock1StartPos + p; where nothing was
    // cancelled, the fuses there stay blank at 0xFF.
    EXPECT_EQ(nic.Fuses(context->Efuse.EfuseBlock1StartPos + at, p.bytes.size()),
              p.voided ? Bytes(p.bytes.size(), 0x00) : Bytes(p.bytes.size(), 0xFF))
        << "record at " << at << "\n"
        << nic.Log();
    at += p.bytes.size();
  }
}

// The force-super-speed record counts as the patch only when it holds the register's live
// value with the force bit set.
TEST(UsbIfClearDwordChip, ForceSuperSpeedRecordFollowsTheLiveRegister) {
  struct Case {
    const char* name;
    uint8_t stored;
    bool voided;
  };
  // With the register at 0x01 the patch value is 0x01 | 0x08 = 0x09, so a stored 0x08 does not
  // match.
  const Case cases[] = {{"LiveValueWithForceBit", 0x09, true}, {"ForceBitAlone", 0x08, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfiledEfuseNic nic("chip=KVL3360");
    IoRequest* context = nic.context();
    // With the register at 0x00 the force bit alone would be the patch value, and the two rows
    // could not tell the live value from a fixed one.
    ASSERT_NE(WriteRegByte(context, &nic.adapter(), REG_USB, 0xCFEF, 0x01), 0u);
    const size_t first = context->Efuse.EfuseSkipByte;
    nic.SetFuses(first, Usb(0xCFEF, {c.stored}));
    StdoutCapture console;
    EXPECT_EQ(EfuseClearUsbIf(context, &nic.adapter()), 0u) << nic.Log();
    EXPECT_EQ(nic.Fuses(context->Efuse.EfuseBlock1StartPos + first, 4),
              Bytes(4, c.voided ? 0x00 : 0xFF))
        << nic.Log();
  }
}

// A sequence byte that will not burn ends the removal with the burn's code.
TEST(UsbIfClearFailure, UnburnableSequenceByteFailsTheRemoval) {
  ProfiledEfuseNic nic("chip=KVL3330AM");
  IoRequest* context = nic.context();
  context->Flags.IfTypeC = 1;
  const size_t at = context->Efuse.EfuseSkipByte;
  nic.SetFuses(at, Sequence(PatchSequence::kTypeCIc8));
  char fault[64];
  // The fault text takes its position in hexadecimal, and bits=01 holds bit 0 of the sequence's
  // byte 10 unburnt.
  std::snprintf(fault, sizeof fault, "efuse-unburnable,pos=%zX,bits=01", at + 10);
  nic.AddFault(fault);
  StdoutCapture console;
  EXPECT_EQ(EfuseClearUsbIf(context, &nic.adapter()), static_cast<uint32_t>(E_PG_EFUSE_WRITE));
  EXPECT_NE(nic.Log().find("Efuse clear USB-IF failed!!!\n"), std::string::npos) << nic.Log();
  // Bytes 0 to 9 being 0x00 also shows that the sequence is burnt in ascending order, with no
  // rollback.
  EXPECT_EQ(nic.Fuses(at, 10), Bytes(10, 0x00)) << "bytes burnt before the failure stay burnt";
}

}  // namespace KV_UNITY_ID
