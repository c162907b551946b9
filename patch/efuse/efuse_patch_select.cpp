// The selection of the patch table: by chip code, which entries the chip needs and the eFuse
// does not hold yet.
#include <algorithm>
#include <span>

#include "patch/autoload/record_layout.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_patch_entries.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_presence.h"

namespace {

// A sequence's failure message when it has no room behind it: console and log differ.
struct RoomTexts {
  const char* console;
  const char* log;
};

// Holds references to the caller's inputs and to its failed code, so it must not outlive them. The
// reference is also what lets the const methods set failed, and all tests of one selection share
// that single failure state.
struct Selection {
  IoRequest* context;
  Adapter* adapter;
  const EfusePatchInputs& inputs;
  // The first failed read of a presence test. From then on every test answers "present"
  // without reading, so nothing more is enabled, and the selection fails with it.
  uint32_t& failed;

  const OptionFlags& Flags() const { return context->Flags; }

  // Keeps a failed read; true when the answer just read can be used.
  bool Read(uint32_t code) const {
    // The first nonzero code wins: after a failure with code 5, a later 7 leaves failed at 5. The
    // return value looks at failed and not at code, so a good read after a failed one is not used
    // either.
    failed = failed != 0 ? failed : code;
    return failed == 0;
  }

  // The record entry `index` writes with its fixed value (or `data`) is present.
  bool Present(uint32_t index, bool eitherArea = false, const uint8_t* data = nullptr,
               uint8_t length = 0) const {
    if (failed != 0) {
      return true;
    }
    const PatchEntryDef& def = PatchEntry(index);
    // Without data the entry's fixed value is compared and the length argument is replaced. A
    // caller with a computed value has to pass here the same bytes it later gives Enable, or the
    // test looks for a different record than the one written.
    if (data == nullptr) {
      data = def.value.data();
      length = def.length;
    }
    RecordKind kind = RecordKind::UsbAccess;
    // GPHY and UPHY30 records carry a 16-bit value, so the search gets a two-byte copy; a one-byte
    // input is padded with zero instead of being read past its end. USB and PLA records can be
    // longer and are compared through data itself.
    uint8_t value[2] = {data[0], length > 1 ? data[1] : uint8_t{0}};
    switch (def.write) {
      case PatchWrite::kPla:
        kind = RecordKind::PlaAccess;
        break;
      case PatchWrite::kGphy:
        kind = RecordKind::GphyAccess;
        break;
      case PatchWrite::kUphy30:
        kind = RecordKind::Uphy30Access;
        break;
      default:
        break;
    }
    const uint8_t* seekData =
        def.write == PatchWrite::kUsb || def.write == PatchWrite::kPla ? data : value;
    // Has to choose the same register as EntryAddress in the table code. If the two differed, the
    // test would miss the record already written and the entry would be enabled again.
    const uint16_t address =
        def.variant == PatchVariant::kTypeCAddress && context->HwSuppTypeCPatch == 1 ? 0xC424
                                                                                     : def.address;
    bool present = false;
    const uint32_t code =
        eitherArea
            ? EfuseRecordPresentInEither(context, adapter, kind, address, seekData, length, present)
            : EfuseRecordPresent(context, adapter, kind, address, seekData, length, present);
    return !Read(code) || present;
  }

  // Looks for a sequence; false once a read has failed (`match` then means nothing).
  bool Find(PatchSequence sequence, SequenceMatch& match) const {
    uint32_t position = 0;
    return failed == 0 &&
           Read(FindEfuseSequence(context, adapter, PatchSequenceBytes(sequence), match, position));
  }

  // Null data selects the entry's fixed value. EnableEfusePatch copies the bytes into the table,
  // so callers may pass the address of a local variable.
  void Enable(uint32_t index, const uint8_t* data = nullptr, uint8_t length = 0) const {
    EnableEfusePatch(context, index, length, data);
  }
  void EnableUnlessPresent(uint32_t index) const {
    if (!Present(index)) {
      Enable(index);
    }
  }
  void EnableUnlessPresentAnywhere(uint32_t index) const {
    if (!Present(index, true)) {
      Enable(index);
    }
  }

  uint32_t RoomFailure(const RoomTexts& texts) const {
    ConsolePrint(context, DBG_INFO, kColorRed, "%s", texts.console);
    LogPrint(context, DBG_INFO, context->LogFile, "%s", texts.log);
    return E_PG_EFUSE_FULL;
  }

  // Looks for a sequence: true when it is there in full; `result` set on a room failure.
  bool SequencePresent(PatchSequence sequence, const RoomTexts& texts, uint32_t& result) const {
    // Callers need both answers: true means leave the sequence alone, false with result set means
    // stop, and false with result 0 means enable it. The last case covers an absent sequence as
    // well as one that differs.
    SequenceMatch match = SequenceMatch::kAbsent;
    if (!Find(sequence, match)) {
      // A failed read counts as present and leaves result at 0; the code stays in failed, where
      // ReadFailure picks it up at the end.
      return true;
    }
    if (match == SequenceMatch::kNoRoom) {
      result = RoomFailure(texts);
    }
    return match == SequenceMatch::kPresent;
  }

  // Enables `entries`, one record of `sequence` each, in order.
  void EnableSplit(PatchSequence sequence, std::span<const uint32_t> entries) const {
    // Walks the sequence by decoded record size, so entries must list one index per record. For
    // the U2 sequence of 30 bytes the records of 4, 11, 11 and 4 bytes start at 0, 4, 15 and 26
    // and go to entries 50, 51, 52 and 53.
    std::span<const uint8_t> bytes = PatchSequenceBytes(sequence);
    for (const uint32_t index : entries) {
      const std::optional<DecodedRecord> record = DecodeRecord(bytes, context->HwSuppOtpVer);
      if (!record) {
        return;
      }
      Enable(index, record->data.data(), record->dataLength);
      bytes = bytes.subspan(record->size);
    }
  }
};

constexpr RoomTexts kSelfPowerOnRoom{" Set Force SELFPWR_NOBUSPWR_ENABLE failed!!!\n",
                                     " Set SELFPWR_NOBUSPWR_ENABLE failed!!!\n"};
constexpr RoomTexts kSelfPowerOffRoom{" Set Force SELFPWR_NOBUSPWR_DISABLE failed!!!\n",
                                      " Set SELFPWR_NOBUSPWR_DISABLE failed!!!\n"};
constexpr RoomTexts kHidRoom{" Set Efuse HID patch failed!!!\n",
                             " Set Efuse HID patch failed!!!\n"};
constexpr RoomTexts kHidReportRoom{" Set Efuse HID GetReportDesc patch failed!!!\n",
                                   " Set Efuse HID GetReportDesc patch failed!!!\n"};
constexpr RoomTexts kU2UnknownRoom{" Set USB 2 unknown patch failed!!!\n",
                                   " Set USB 2 unknown patch failed!!!\n"};
constexpr RoomTexts kTypeCRoom{" Set USB IF TypeC patch failed!!!\n",
                               " Set USB IF TypeC patch failed!!!\n"};
constexpr RoomTexts kSuperSpeedRoom{" Set Force Super Speed failed!!!\n",
                                    " Set Force Super Speed failed!!!\n"};
constexpr RoomTexts kCdRomRoom{" Set CD-ROM Patch failed!!!\n", " Set CD-ROM Patch failed!!!\n"};

constexpr uint32_t kU2UnknownEntries[] = {50, 51, 52, 53};
constexpr uint8_t kU2SuspendPhyValue = 0x02;
constexpr uint32_t kHidEntries[] = {54, 55, 56, 57};
constexpr uint32_t kHidReportEntries[] = {58, 59, 60};
// The two Type-C lists share their indices. The IC 9 sequence has no record at 0xF840, so its list
// leaves out 23; keeping it would shift each following record to the wrong entry.
constexpr uint32_t kTypeCIc8Entries[] = {21, 22, 23, 25, 26, 27};
constexpr uint32_t kTypeCIc9Entries[] = {21, 22, 25, 26, 27};

// The split entries of a sequence, each when its record is not there yet.
void EnableSplitUnlessPresent(const Selection& s, PatchSequence sequence,
                              std::span<const uint32_t> entries) {
  std::span<const uint8_t> bytes = PatchSequenceBytes(sequence);
  for (const uint32_t index : entries) {
    const std::optional<DecodedRecord> record = DecodeRecord(bytes, s.context->HwSuppOtpVer);
    if (!record) {
      return;
    }
    // Tests each record on its own, where EnableSplit takes the whole sequence. Data comes from
    // the sequence and not from the table row, because an index can stand for different bytes:
    // entry 22 gets 32 bytes at 0xF820 on IC 8 and 24 on IC 9.
    if (!s.Present(index, false, record->data.data(), record->dataLength)) {
      s.Enable(index, record->data.data(), record->dataLength);
    }
    bytes = bytes.subspan(record->size);
  }
}

// The customer's IDs in the configuration, else in the chip's USB identity registers.
bool CustomerIds(const Selection& s) {
  Report(s.context, DBG_TRACE, 0, "#%d _countof = %d \n", s.adapter->NicIndex,
         static_cast<int>(std::size(kCustomerPidList)));
  if (s.inputs.customerIdsConfigured) {
    return true;
  }
  // The registers are read only when the configuration has no customer pair. A read that fails
  // here answers false and leaves failed alone, so the selection goes on without the customer
  // entry.
  uint16_t vid = 0;
  uint16_t pid = 0;
  return ReadRegWord(s.context, s.adapter, REG_USB, 0xC050, vid) != 0 &&
         ReadRegWord(s.context, s.adapter, REG_USB, 0xC052, pid) != 0 && vid == kCustomerVid &&
         IsCustomerPid(pid);
}

uint32_t Select3320(const Selection& s) {
  if (s.inputs.noRemoteWakeup) {
    s.EnableUnlessPresent(kEntryNoRemoteWakeup);
  }
  // Codes 3 and 5 get only the wakeup entry; the self-power and HID patches below are for code 4.
  if (s.context->IcCode != 4) {
    return 0;
  }
  uint32_t result = 0;
  if (s.inputs.selfPowerOn &&
      !s.SequencePresent(PatchSequence::kSelfPowerEnable, kSelfPowerOnRoom, result)) {
    if (result != 0) {
      return result;
    }
    s.Enable(kEntrySelfPowerEnable);
  }
  SequenceMatch off = SequenceMatch::kAbsent;
  // Find is used instead of SequencePresent because absent and differing need separate handling: a
  // differing disable sequence is written again at once, an absent one only when the enable
  // sequence is found in some form.
  if (s.inputs.selfPowerOff && s.Find(PatchSequence::kSelfPowerDisable, off)) {
    if (off == SequenceMatch::kNoRoom) {
      return s.RoomFailure(kSelfPowerOffRoom);
    }
    SequenceMatch on = SequenceMatch::kAbsent;
    if (off == SequenceMatch::kAbsent) {
      // Only a chip that was switched to self power needs switching back.
      if (s.Find(PatchSequence::kSelfPowerEnable, on) && on != SequenceMatch::kAbsent) {
        s.Enable(kEntrySelfPowerDisable);
      }
    } else if (off == SequenceMatch::kDiffers) {
      s.Enable(kEntrySelfPowerDisable);
    }
  }
  if (s.context->HwSuppUsbAccess == 1) {
    // Anything short of the full sequence enables all four records again, not just the missing
    // ones.
    if (!s.SequencePresent(PatchSequence::kHid, kHidRoom, result)) {
      if (result != 0) {
        return result;
      }
      s.EnableSplit(PatchSequence::kHid, kHidEntries);
    }
    if (!s.SequencePresent(PatchSequence::kHidGetReportDesc, kHidReportRoom, result)) {
      if (result != 0) {
        return result;
      }
      s.EnableSplit(PatchSequence::kHidGetReportDesc, kHidReportEntries);
    }
  }
  return 0;
}

uint32_t Select67(const Selection& s) {
  // No presence test: the input already says that the record still has to reach the eFuse.
  if (s.inputs.eepromTypeStrapPending) {
    s.Enable(kEntryEepromTypeStrap);
  }
  if (s.inputs.spiFlashEnabled) {
    s.EnableUnlessPresent(1);
    s.EnableUnlessPresent(2);
  }
  s.EnableUnlessPresent(6);
  s.EnableUnlessPresent(4);
  if (s.context->IcCode == 7 && s.inputs.noRemoteWakeup) {
    s.EnableUnlessPresent(kEntryNoRemoteWakeup);
  }
  if (CustomerIds(s)) {
    // Keeps bits 4 to 7 of OptionBits, sets bit 1 and clears bits 0, 2 and 3: 0x1D gives 0x12. As
    // the value depends on the adapter, the same byte goes to the presence test and to the entry
    // in place of the fixed value.
    const auto value = static_cast<uint8_t>((s.adapter->OptionBits & 0xF2) | 0x02);
    if (!s.Present(kEntryCustomerIds, false, &value, 1)) {
      s.Enable(kEntryCustomerIds, &value, 1);
    }
  }
  s.EnableUnlessPresent(32);
  if (s.Flags().WrEfFhs != 0) {
    s.EnableUnlessPresent(40);
    s.EnableUnlessPresent(41);
    s.EnableUnlessPresent(42);
  }
  if (s.Flags().U2undev != 0) {
    uint32_t result = 0;
    if (!s.SequencePresent(PatchSequence::kU2UnknownDevice, kU2UnknownRoom, result)) {
      if (result != 0) {
        return result;
      }
      s.EnableSplit(PatchSequence::kU2UnknownDevice, kU2UnknownEntries);
    }
  }
  return 0;
}

uint32_t Select8(const Selection& s) {
  if (s.inputs.eepromTypeStrapPending) {
    s.Enable(kEntryEepromTypeStrap);
  }
  s.EnableUnlessPresent(5);
  if (s.inputs.ecmFlowControl) {
    s.EnableUnlessPresent(7);
  }
  s.EnableUnlessPresent(4);
  uint32_t result = 0;
  if (s.Flags().UsbIf != 0) {
    for (const uint32_t index : {8u, 9u, 10u, 39u}) {
      s.EnableUnlessPresent(index);
    }
    if (s.Flags().IfTypeC != 0) {
      // Only a room failure matters, so the return value is dropped. The record-by-record test
      // that follows decides what is still missing, which completes a sequence the eFuse holds in
      // part.
      s.SequencePresent(PatchSequence::kTypeCIc8, kTypeCRoom, result);
      if (result != 0) {
        return result;
      }
      EnableSplitUnlessPresent(s, PatchSequence::kTypeCIc8, kTypeCIc8Entries);
    }
  }
  if (s.context->ProfileFlagC != 0) {
    s.EnableUnlessPresent(11);
  }
  // The search has to use the sequence that RawSequence writes for IC code 8; with the other one
  // the written patch would not be recognised and would be enabled again.
  if (s.Flags().WrEfFss != 0 &&
      !s.SequencePresent(PatchSequence::kForceSuperSpeedIc8, kSuperSpeedRoom, result)) {
    if (result != 0) {
      return result;
    }
    s.Enable(kEntryForceSuperSpeed);
  }
  if (CustomerIds(s)) {
    const auto value = static_cast<uint8_t>((s.adapter->OptionBits & 0xF2) | 0x02);
    if (!s.Present(kEntryCustomerIds, false, &value, 1)) {
      s.Enable(kEntryCustomerIds, &value, 1);
    }
  }
  s.EnableUnlessPresent(s.Flags().NoBurst != 0 ? 6 : 15);
  s.EnableUnlessPresent(28);
  s.EnableUnlessPresent(32);
  if (s.Flags().Pacdrom != 0 && !s.SequencePresent(PatchSequence::kCdRom, kCdRomRoom, result)) {
    if (result != 0) {
      return result;
    }
    s.Enable(kEntryCdRom);
  }
  return 0;
}

uint32_t Select9(const Selection& s) {
  if (s.inputs.eepromTypeStrapPending) {
    s.Enable(kEntryEepromTypeStrap);
  }
  uint32_t result = 0;
  if (s.Flags().UsbIf != 0) {
    s.EnableUnlessPresent(16);
    s.EnableUnlessPresent(39);
    if (s.Flags().IfTypeC != 0) {
      s.SequencePresent(PatchSequence::kTypeCIc9, kTypeCRoom, result);
      if (result != 0) {
        return result;
      }
      EnableSplitUnlessPresent(s, PatchSequence::kTypeCIc9, kTypeCIc9Entries);
    }
  }
  if (s.context->ProfileFlagC != 0) {
    s.EnableUnlessPresent(11);
  }
  if (s.Flags().WrEfFss != 0 &&
      !s.SequencePresent(PatchSequence::kForceSuperSpeed, kSuperSpeedRoom, result)) {
    if (result != 0) {
      return result;
    }
    s.Enable(kEntryForceSuperSpeed);
  }
  return 0;
}

uint32_t Select1011(const Selection& s) {
  if (s.inputs.eepromTypeStrapPending) {
    s.Enable(kEntryEepromTypeStrap);
  }
  if (s.context->IcCode == 11) {
    s.EnableUnlessPresentAnywhere(33);
    s.EnableUnlessPresentAnywhere(35);
    s.EnableUnlessPresentAnywhere(36);
  }
  // On these chips the option stands for a single entry, so the plain presence test is enough and
  // no room failure can come from here.
  if (s.Flags().WrEfFss != 0) {
    s.EnableUnlessPresent(37);
  }
  if (s.context->IcCode == 11 && s.context->ProfileFlagC != 0) {
    s.EnableUnlessPresent(11);
  }
  if (s.Flags().UsbIf != 0) {
    s.EnableUnlessPresent(38);
    s.EnableUnlessPresent(39);
  }
  s.EnableUnlessPresentAnywhere(44);
  s.EnableUnlessPresent(48);
  return 0;
}

uint32_t Select3360(const Selection& s) {
  if (s.Flags().UsbIf == 0) {
    return 0;
  }
  constexpr uint8_t kCfcd = 0x49;
  if (!s.Present(61, false, &kCfcd, 1)) {
    s.Enable(61, &kCfcd, 1);
  }
  uint8_t cfef = 0;
  ReadRegByte(s.context, s.adapter, REG_USB, 0xCFEF, cfef);
  const auto value = static_cast<uint8_t>(cfef | 0x08);
  if (!s.Present(62, false, &value, 1)) {
    s.Enable(62, &value, 1);
  }
  constexpr uint8_t kC09e = 0x0B;
  if (!s.Present(63, false, &kC09e, 1)) {
    s.Enable(63, &kC09e, 1);
  }
  return 0;
}

uint32_t SelectByChip(const Selection& s) {
  switch (s.context->IcCode) {
    case 3:
    case 4:
    case 5:
      return Select3320(s);
    case 6:
    case 7:
      return Select67(s);
    case 8:
      return Select8(s);
    case 9:
      return Select9(s);
    case 10:
    case 11:
      return Select1011(s);
    case 13:
    case 14:
      return Select3360(s);
    // Codes with no case, such as 12, get no chip-specific entries and report no error;
    // SetEfusePatchTable can still add entry 3.
    default:
      return 0;
  }
}

// A selection made while a read failed cannot be trusted either way (an entry left out because
// its record seemed present would never be burnt; one enabled because it seemed absent would
// be burnt twice): nothing of it is kept and the run stops.
uint32_t ReadFailure(IoRequest* context, Adapter* adapter, uint32_t failed) {
  if (failed == 0) {
    return 0;
  }
  context->Efuse.EfusePatchTable = {};
  Report(context, DBG_INFO, kColorRed, "#%d Read Efuse content failed!!!\n", adapter->NicIndex);
  return failed;
}

}  // namespace

bool IsCustomerPid(uint16_t pid) {
  return std::find(std::begin(kCustomerPidList), std::end(kCustomerPidList), pid) !=
         std::end(kCustomerPidList);
}

uint32_t SetEfusePatchTable(IoRequest* context, Adapter* adapter, const EfusePatchInputs& inputs) {
  Report(context, DBG_TRACE, 0, "#%d SetEfusePatchTable ====>\n", adapter->NicIndex);
  context->Efuse.EfusePatchTable = {};
  uint32_t failed = 0;
  const Selection s{context, adapter, inputs, failed};
  uint32_t result = SelectByChip(s);
  // Entry 3 is considered for any chip that takes a Type-C patch. With HwSuppTypeCPatch at 0
  // EntryAddress would give no register and the entry would not be written.
  if (context->HwSuppTypeCPatch != 0 && inputs.spiFlashEnabled) {
    s.EnableUnlessPresent(3);
  }
  // The chip selectors return 0 after a failed read, so the failure has to be fetched here. A room
  // failure keeps its own code and leaves the entries marked so far in the table.
  if (result == 0) {
    result = ReadFailure(context, adapter, failed);
  }
  Report(context, DBG_TRACE, 0, "#%d <==== SetEfusePatchTable\n", adapter->NicIndex);
  return result;
}

uint32_t SetSptoolPatches(IoRequest* context, Adapter* adapter) {
  // The table is not emptied first, so entries marked earlier stay; a failed read, however, makes
  // ReadFailure empty all of it. The inputs are all false and exist only because Selection needs a
  // reference.
  uint32_t failed = 0;
  const EfusePatchInputs inputs{};
  const Selection s{context, adapter, inputs, failed};
  if (context->ProfileFlagE != 0 && context->Flags.Du2sphy != 0 &&
      !s.Present(kPatchU2SuspendPhy, false, &kU2SuspendPhyValue, 1)) {
    s.Enable(kPatchU2SuspendPhy, &kU2SuspendPhyValue, 1);
  }
  if ((context->IcCode == 6 || context->IcCode == 7) && context->Flags.U2undev != 0) {
    uint32_t result = 0;
    if (!s.SequencePresent(PatchSequence::kU2UnknownDevice, kU2UnknownRoom, result)) {
      if (result != 0) {
        return result;
      }
      s.EnableSplit(PatchSequence::kU2UnknownDevice, kU2UnknownEntries);
    }
  }
  return ReadFailure(context, adapter, failed);
}
