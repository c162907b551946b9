/*
 * Checks the patch table rows, the stored sequences, the byte estimate, the writing and the
 * selection. The row and sequence tests need no adapter, as they compare static data with expected
 * shapes, and the estimate test uses a bare context. The writing and selection tests mark entries
 * directly or through SetEfusePatchTable on a test adapter, then look at the fuses, the marks or
 * the returned code. The last two inject a burn that fails, to see the raw sequence burnt out and
 * repeated, or the run ended when the retry budget is spent.
 */
#include "patch/efuse/efuse_patch_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "patch/autoload/record_layout.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_patch_entries.h"
#include "patch/efuse/efuse_patch_sequences.h"
#include "patch/efuse/efuse_record_write.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

TEST(PatchEntryTable, OneRowPerEntryInIndexOrder) {
  const auto table = PatchEntryTable();
  ASSERT_EQ(table.size(), kEfusePatchEntries);
  for (uint32_t i = 0; i < table.size(); ++i) {
    const PatchEntryDef& row = table[i];
    SCOPED_TRACE(i);
    // Selection and writer address entries by number, so a row out of place would write another
    // patch.
    EXPECT_EQ(row.index, i);
    EXPECT_LE(row.length, row.value.size());
    switch (row.write) {
      case PatchWrite::kNever:
      case PatchWrite::kRaw:
        // Raw rows take their bytes from a sequence and kNever rows are not written, so neither
        // has a fixed value.
        EXPECT_EQ(row.length, 0u);
        break;
      case PatchWrite::kGphy:
      case PatchWrite::kUphy30:
        EXPECT_EQ(row.length, 2u) << "a 16-bit value";
        break;
      case PatchWrite::kPla:
      case PatchWrite::kUsb:
        EXPECT_NE(row.address, 0u);
        break;
    }
  }
}

// A named entry is the row its name says: a stored sequence, or the record at its register.
TEST(PatchEntryTable, NamedEntriesAreTheRowsTheirNamesSay) {
  struct Named {
    uint32_t index;
    PatchWrite write;
    uint16_t address;
    PatchSequence sequence;
  };
  // Rows that are not raw are expected to hold kCdRom as their sequence; the writer looks at that
  // field only for raw rows.
  const Named named[] = {
      {kEntryEepromTypeStrap, PatchWrite::kPla, 0xDC26, PatchSequence::kCdRom},
      {kEntryNoRemoteWakeup, PatchWrite::kPla, 0xCD00, PatchSequence::kCdRom},
      {kEntryForceSuperSpeed, PatchWrite::kRaw, 0, PatchSequence::kForceSuperSpeed},
      {kEntryCustomerIds, PatchWrite::kUsb, 0xD81A, PatchSequence::kCdRom},
      {kEntrySelfPowerEnable, PatchWrite::kRaw, 0, PatchSequence::kSelfPowerEnable},
      {kEntrySelfPowerDisable, PatchWrite::kRaw, 0, PatchSequence::kSelfPowerDisable},
      {kEntryCdRom, PatchWrite::kRaw, 0, PatchSequence::kCdRom},
  };
  for (const Named& entry : named) {
    SCOPED_TRACE(entry.index);
    const PatchEntryDef& row = PatchEntry(entry.index);
    EXPECT_EQ(row.write, entry.write);
    EXPECT_EQ(row.address, entry.address);
    EXPECT_EQ(row.sequence, entry.sequence);
  }
}

// The total must be the sum of three head bytes plus data for each record: the U2 sequence has 1,
// 8, 8 and 1 data bytes, so 4 + 11 + 11 + 4 = 30.
struct SequenceShape {
  PatchSequence sequence;
  size_t bytes;
  std::vector<std::pair<uint16_t, uint8_t>> records;  // address and data length, in order
};

// Every stored sequence is a run of complete records of the documented shape.
TEST(PatchSequences, AreCompleteRecordsOfTheirShape) {
  const SequenceShape shapes[] = {
      {PatchSequence::kSelfPowerEnable,
       65,
       {{0xC067, 2},
        {0xC187, 2},
        {0xC207, 2},
        {0xEA08, 7},
        {0xEA08, 7},
        {0xEA08, 7},
        {0xEA08, 7},
        {0xEA08, 7}}},
      {PatchSequence::kSelfPowerDisable, 20, {{0xC067, 2}, {0xC187, 2}, {0xC207, 2}, {0xFC26, 2}}},
      {PatchSequence::kHid, 75, {{0xF800, 32}, {0xF820, 24}, {0xFC27, 3}, {0xE424, 4}}},
      {PatchSequence::kHidGetReportDesc, 39, {{0xC4E0, 16}, {0xEA08, 7}, {0xEA08, 7}}},
      {PatchSequence::kU2UnknownDevice, 30, {{0xFC27, 1}, {0xF800, 8}, {0xEA08, 8}, {0xFC38, 1}}},
      {PatchSequence::kTypeCIc8,
       101,
       {{0xF800, 32}, {0xF820, 32}, {0xF840, 8}, {0xEA08, 8}, {0xFC26, 2}, {0xFC38, 1}}},
      {PatchSequence::kTypeCIc9,
       82,
       {{0xF800, 32}, {0xF820, 24}, {0xEA08, 8}, {0xFC26, 2}, {0xFC38, 1}}},
      {PatchSequence::kForceSuperSpeedIc8,
       69,
       {{0xF800, 16},
        {0xF810, 16},
        {0xF820, 4},
        {0xFC26, 2},
        {0xEA08, 8},
        {0xFC38, 1},
        {0xCFEF, 1}}},
      {PatchSequence::kForceSuperSpeed,
       74,
       {{0xF800, 16},
        {0xF810, 16},
        {0xF820, 6},
        {0xFC26, 2},
        {0xEA08, 4},
        {0xEA0C, 4},
        {0xFC38, 1},
        {0xCFEF, 1}}},
      {PatchSequence::kCdRom,
       85,
       {{0xF800, 32}, {0xF820, 16}, {0xEA08, 8}, {0xEA08, 8}, {0xFC26, 2}, {0xFC38, 1}}},
      {PatchSequence::kUsbBcdExchange, 31, {{0xF800, 8}, {0xFC26, 2}, {0xEA08, 8}, {0xFC38, 1}}},
  };
  ASSERT_EQ(std::size(shapes), std::size(kAllPatchSequences));
  for (const SequenceShape& shape : shapes) {
    std::span<const uint8_t> bytes = PatchSequenceBytes(shape.sequence);
    SCOPED_TRACE(static_cast<int>(shape.sequence));
    EXPECT_EQ(bytes.size(), shape.bytes);
    for (const auto& [address, length] : shape.records) {
      const std::optional<DecodedRecord> record = DecodeRecord(bytes, 1);
      // Has to be fatal: the lines below read the record, and its size gives the start of the
      // next.
      ASSERT_TRUE(record);
      EXPECT_EQ(record->address, address);
      EXPECT_EQ(record->dataLength, length);
      bytes = bytes.subspan(record->size);
    }
    EXPECT_TRUE(bytes.empty()) << "no stray bytes behind the last record";
  }
}

// Fixes each byte, where the shape test looks only at addresses and lengths.
TEST(PatchSequences, U2UnknownDeviceIsTheDocumentedOne) {
  const std::vector<uint8_t> expected = {
      0x40, 0xFC, 0x27, 0xA0, 0x47, 0xF8, 0x00, 0x01, 0xE0, 0x02, 0xC2, 0x00, 0xBA, 0xEC, 0x11,
      0x27, 0xEA, 0x08, 0xE4, 0x11, 0x00, 0x00, 0x28, 0xFC, 0x83, 0x00, 0x40, 0xFC, 0x38, 0x01};
  const std::span<const uint8_t> sequence = U2UnknownDeviceSequence();
  EXPECT_EQ(std::vector<uint8_t>(sequence.begin(), sequence.end()), expected);
}

struct EstimateCase {
  const char* name;
  uint32_t entry;
  uint16_t byteChip;
  uint16_t dwordChip;
};

// A USB or PLA record takes its data plus three bytes, rounded up to four on a DWORD chip: two
// data bytes make 5 or 8, eight make 11 or 12. The raw self-power sequence stays at 65 on both.
TEST(EstimateEfusePatchBytes, PerEntryOnBothAccessWidths) {
  const EstimateCase cases[] = {
      {"OneDataByte", 1, 4, 4},          {"TwoDataBytes", 2, 5, 8}, {"FourDataBytes", 7, 7, 8},
      {"EightDataBytes", 12, 11, 12},    {"Gphy", 8, 5, 8},         {"Uphy30", 4, 4, 4},
      {"SelfPowerSequence", 29, 65, 65},
  };
  for (const EstimateCase& c : cases) {
    for (const bool dword : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dword ? " on a DWORD chip" : " on a byte chip"));
      // A new context for each run, so the estimate covers the one entry alone.
      auto context = CreateIoRequest(nullptr);
      context->Efuse.EfuseDwordAccess = dword ? 1 : 0;
      EnableEfusePatch(context.get(), c.entry, 0, nullptr);
      EXPECT_EQ(EstimateEfusePatchBytes(context.get()), dword ? c.dwordChip : c.byteChip);
    }
  }
}

// Entries go in by index, whatever order they were enabled in.
TEST(WrPatchToEfuse, WritesEntriesInIndexOrder) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  // Enabled in reverse, so that the order seen in the fuses can only come from the index.
  EnableEfusePatch(nic.context(), 12, 0, nullptr);
  EnableEfusePatch(nic.context(), 0, 0, nullptr);
  StdoutCapture console;
  ASSERT_EQ(WrPatchToEfuse(nic.context(), &nic.adapter()), 0u) << nic.Log();
  // Entry 0 takes four bytes, so entry 12 with its eight data bytes fills the eleven from 4 to 14.
  EXPECT_EQ(nic.Fuses(0, 4), (std::vector<uint8_t>{0x20, 0xDC, 0x26, 0x01}));
  EXPECT_EQ(nic.Fuses(4, 11), (std::vector<uint8_t>{0x27, 0xCD, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF}));
}

// What the eFuse holds is never selected again.
TEST(SetEfusePatchTable, SecondSelectionAfterWritingEnablesNothing) {
  ProfiledEfuseNic nic("chip=KVL3330AM");
  IoRequest* c = nic.context();
  c->Flags.UsbIf = 1;
  c->Flags.NoBurst = 1;
  c->Flags.WrEfFss = 1;
  EfusePatchInputs inputs{};
  inputs.ecmFlowControl = true;
  StdoutCapture console;
  ASSERT_EQ(SetEfusePatchTable(c, &nic.adapter(), inputs), 0u);
  const uint16_t first = EstimateEfusePatchBytes(c);
  EXPECT_GT(first, 69u) << "the force-super-speed sequence and the single patches";
  ASSERT_EQ(WrPatchToEfuse(c, &nic.adapter()), 0u) << nic.Log();
  // SetEfusePatchTable empties the table first, so a zero estimate here comes from the presence
  // tests finding what was just written, not from old marks.
  ASSERT_EQ(SetEfusePatchTable(c, &nic.adapter(), inputs), 0u);
  EXPECT_EQ(EstimateEfusePatchBytes(c), 0u);
  // Looks at the marks too, since an entry can be marked and still count zero bytes in the
  // estimate.
  for (const EfusePatchEntry& entry : c->Efuse.EfusePatchTable) {
    EXPECT_EQ(entry.Valid, 0u);
  }
}

TEST(SetEfusePatchTable, U2SequenceWithoutRoomBehindItFails) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  IoRequest* c = nic.context();
  c->Flags.U2undev = 1;
  const uint32_t limit = c->Efuse.EfuseAutoloadEnd;
  // Leaves 29 free bytes, one less than the 30 the sequence needs. The first record is put at
  // their start, so the search finds the sequence begun and cannot take it as absent.
  nic.FillTo(limit - 29);
  nic.SetFuses(limit - 29, {0x40, 0xFC, 0x27, 0xA0});  // the sequence's first record
  StdoutCapture console;
  EXPECT_EQ(SetEfusePatchTable(c, &nic.adapter(), {}), E_PG_EFUSE_FULL);
  EXPECT_NE(nic.Log().find(" Set USB 2 unknown patch failed!!!\n"), std::string::npos);
}

TEST(SetEfusePatchTable, U2SequenceEnabledAsFourRecords) {
  ProfiledEfuseNic nic("chip=KVL3330vA");
  IoRequest* c = nic.context();
  c->Flags.U2undev = 1;
  StdoutCapture console;
  ASSERT_EQ(SetEfusePatchTable(c, &nic.adapter(), {}), 0u);
  for (uint32_t i = kPatchU2UnknownFirst; i <= kPatchU2UnknownLast; ++i) {
    EXPECT_EQ(c->Efuse.EfusePatchTable[i].Valid, 1u) << i;
  }
  // The chip code selects other patches as well. Unmarking all and marking only the four puts the
  // sequence at byte 0, where it can be compared in one piece.
  for (EfusePatchEntry& entry : c->Efuse.EfusePatchTable) {
    entry.Valid = 0;
  }
  for (uint32_t i = kPatchU2UnknownFirst; i <= kPatchU2UnknownLast; ++i) {
    // Sets only the mark: the data stored by the selection stays, while another EnableEfusePatch
    // call without data would replace it by the fixed value.
    c->Efuse.EfusePatchTable[i].Valid = 1;
  }
  ASSERT_EQ(WrPatchToEfuse(c, &nic.adapter()), 0u);
  const std::span<const uint8_t> sequence = U2UnknownDeviceSequence();
  EXPECT_EQ(nic.Fuses(0, sequence.size()), std::vector<uint8_t>(sequence.begin(), sequence.end()))
      << "written in one piece on a byte chip";
}

}  // namespace KV_UNITY_ID

// A raw sequence whose byte does not burn is burnt out to fillers and written again behind
// them, as a record is: no record head is left live over data that reads 0xFF.
TEST(WrPatchToEfuse, RawSequenceWithAFailedByteIsBurntOutAndWrittenAgain) {
  struct Case {
    const char* chip;
    uint32_t entry;
    PatchSequence sequence;
    const char* fault;  // the program command that burns nothing
  };
  // The faults hit the first byte, one in the middle and the last of their sequences: command 1 of
  // 69, 40 of 85 and 65 of 65, plus 3 of 20.
  const Case cases[] = {
      {"chip=KVL3330AM", 13, PatchSequence::kForceSuperSpeedIc8, "efuse-burn-lost,at=1"},
      {"chip=KVL3330AM", 45, PatchSequence::kCdRom, "efuse-burn-lost,at=40"},
      {"chip=KVL3320B", 29, PatchSequence::kSelfPowerEnable, "efuse-burn-lost,at=65"},
      {"chip=KVL3320B", 31, PatchSequence::kSelfPowerDisable, "efuse-burn-lost,at=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " entry " + std::to_string(c.entry) + " " + c.fault);
    ProfiledEfuseNic nic(c.chip);
    const uint32_t first = nic.context()->Efuse.EfuseSkipByte;
    nic.context()->Efuse.EfuseLastEndByte = first;
    EnableEfusePatch(nic.context(), c.entry, 0, nullptr);
    nic.AddFault(c.fault);
    StdoutCapture console;
    ASSERT_EQ(WrPatchToEfuse(nic.context(), &nic.adapter()), 0u) << nic.Log();
    const std::span<const uint8_t> bytes = PatchSequenceBytes(c.sequence);
    const std::vector<uint8_t> sequence(bytes.begin(), bytes.end());
    // The zeros cover the full length even where the first byte failed, and the good copy starts
    // right behind: for the 85-byte sequence at first + 85.
    EXPECT_EQ(nic.Fuses(first, sequence.size()), std::vector<uint8_t>(sequence.size(), 0x00))
        << "the damaged copy reads as fillers";
    EXPECT_EQ(nic.Fuses(first + sequence.size(), sequence.size()), sequence);
    // An unburnt byte behind the second copy shows that there was no third.
    EXPECT_EQ(nic.Fuses(first + 2 * sequence.size(), 1), std::vector<uint8_t>{0xFF});
    EXPECT_EQ(nic.context()->Efuse.EfuseRetryCount, 1u);
    EXPECT_NE(nic.Log().find("Write Efuse Failed !!! retry 1-times start...\n"), std::string::npos)
        << nic.Log();
  }
}

// The retry budget is the run's: a raw sequence failing once more than it allows ends the
// run with its bytes burnt out.
TEST(WrPatchToEfuse, RawSequenceFailingBeyondTheBudgetEndsTheRun) {
  ProfiledEfuseNic nic("chip=KVL3330AM");
  // With the budget used up beforehand, a single failing byte is one too many.
  nic.context()->Efuse.EfuseRetryCount = kEfuseRetryBudget;
  EnableEfusePatch(nic.context(), 13, 0, nullptr);
  nic.AddFault("efuse-burn-lost,at=2");
  StdoutCapture console;
  EXPECT_EQ(WrPatchToEfuse(nic.context(), &nic.adapter()), E_PG_EFUSE_RETRY_EXCEED);
  const std::span<const uint8_t> bytes = PatchSequenceBytes(PatchSequence::kForceSuperSpeedIc8);
  // The zeros show that the burn-out comes before the run ends, and the unburnt byte behind them
  // that no new copy was started.
  EXPECT_EQ(nic.Fuses(0, bytes.size()), std::vector<uint8_t>(bytes.size(), 0x00));
  EXPECT_EQ(nic.Fuses(bytes.size(), 1), std::vector<uint8_t>{0xFF});
}
