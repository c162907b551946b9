/*
 * Turns an image of chip content into the medium's NIC table in one walk, then completes and
 * judges the result. SetEepromTableFromNic prepares an empty table and the repair callback,
 * ParseContent runs the stages in order, and the first stage to return nonzero ends the parse.
 * WalkRecords lists each record, decodes it and hands what is not understood to ContentError,
 * whose answer decides whether the walk goes on. The later stages read the finished table, so they
 * must not run before the last record is in.
 */
#include "patch/autoload/content_parser.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/record_layout.h"
#include "patch/autoload/serial_number.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/tool_version.h"
#include "patch/device/op_trace.h"

namespace {

constexpr uint32_t kEepromIoErrRecovery = 0x02;
constexpr uint16_t kGbcrGigabit = 0x0200;

// Refers to the arguments of ParseContent, so it must not outlive that call. What the walk stores
// through version and versionFound lands in the caller's variables at once, even if a later record
// fails.
struct Walk {
  IoRequest* context;
  const ContentParserMedium& medium;
  std::span<uint8_t> image;
  const ItemTable& nic;
  const RecordRepair& repair;
  ContentVersion& version;
  bool& versionFound;
};

bool ShowRecords(const IoRequest& context) {
  return context.Flags.ShowRecordKinds != 0;
}

// Runs before the record is decoded, so a record that is then refused has already been listed.
void ShowRecord(const Walk& w, uint32_t position, RecordKind kind, uint32_t size) {
  if (!ShowRecords(*w.context)) {
    return;
  }
  const bool ownDash = kind == RecordKind::DashOcpAccessV2 && w.medium.dashTrace != nullptr;
  if (const char* trace = ownDash ? w.medium.dashTrace : RecordKindTrace(kind); trace[0] != '\0') {
    Report(w.context, DBG_ALWAYS, 0, "%s", trace);
  }
  // Fillers and the end marker get their trace text only, without a line of bytes.
  if (kind == RecordKind::InvalidCommand || kind == RecordKind::EndOfAutoload) {
    return;
  }
  char line[kMessageChars];
  int at = std::snprintf(line, sizeof line, w.medium.positionPrefix, position);
  // Each byte takes three characters and the terminator a fourth; the loop goes on only while
  // these fit, so a long record is listed cut short. A negative count, snprintf's sign of failure,
  // keeps the loop from starting.
  for (uint32_t i = 0; i < size && position + i < w.image.size() && at > 0 &&
                       static_cast<size_t>(at) + 4 < sizeof line;
       ++i) {
    at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " %02X",
                        w.image[position + i]);
  }
  Report(w.context, DBG_ALWAYS, 0, "%s\n", line);
}

bool Repairs(const Walk& w) {
  const OptionFlags& flags = w.context->Flags;
  return flags.Recovery != 0 || (w.medium.testModeRepairs && flags.TestMode != 0);
}

// A record the parser does not understand: refused, stepped over or repaired. 0 lets the
// walk go on behind it.
uint32_t ContentError(const Walk& w, uint32_t position, uint32_t size) {
  Report(w.context, DBG_ALWAYS, kColorRed, "%s", w.medium.notRecognised);
  // Tested before the repair, so where a medium allows it, /nchkct leaves the record as it is even
  // with /rec. The EEPROM's table has this off: there /nchkct does not save an unknown record.
  if (w.medium.nchkctStepsOver && w.context->Flags.NoCheckContent != 0) {
    return 0;
  }
  if (!Repairs(w)) {
    Report(w.context, DBG_ALWAYS, 0, w.medium.errorPosition, position, w.image[position]);
    return w.medium.configResult;
  }
  Report(w.context, DBG_ALWAYS, 0, "Do recovering...\n");
  return w.repair(position, size);
}

// The medium's own decoder is asked first and can claim a record that the common one would read
// differently; only its NotRecognised passes the record on.
RecordMeaning Understand(const Walk& w, const DecodedRecord& record) {
  if (w.medium.decodeOwn != nullptr) {
    const RecordMeaning own = w.medium.decodeOwn(*w.context, record, w.nic);
    if (own != RecordMeaning::NotRecognised) {
      return own;
    }
  }
  return DecodeContentRecord(*w.context, record, w.nic, w.version, w.versionFound);
}

uint32_t WalkRecords(const Walk& w, ParsedArea parsed) {
  const uint8_t otpVer = w.context->HwSuppOtpVer;
  // Capped at the image size because the walk indexes the image with positions below this end.
  const uint32_t end = std::min<uint32_t>(parsed.end, static_cast<uint32_t>(w.image.size()));
  const std::optional<ContentArea> area = AreaBefore(parsed.first, end);
  // Limits that give no area count as content without records, not as an error; the later stages
  // still run.
  if (!area) {
    return 0;
  }
  // A record cut off by the end of the area is shown and repaired only as far as the end.
  const auto sizeAt = [&](uint32_t position, uint8_t type) {
    return std::min<uint32_t>(RecordSize(type, otpVer), end - position);
  };
  uint32_t result = 0;
  const auto visit = [&](uint32_t position, uint8_t type, RecordKind kind) {
    const uint32_t size = sizeAt(position, type);
    ShowRecord(w, position, kind, size);
    // A filler is only stepped over. Voided records consist of such bytes, so content repaired
    // once gets through here on the next parse.
    if (kind == RecordKind::InvalidCommand) {
      return VisitStep::Continue;
    }
    // A record cut off by the end of the area is not understood either.
    const auto record = DecodeRecord(w.image.subspan(position, end - position), otpVer);
    if (!record || Understand(w, *record) == RecordMeaning::NotRecognised) {
      // A successful repair gives 0, so the walk continues behind the record; a failed one stops
      // it with its code.
      result = ContentError(w, position, size);
    }
    return result != 0 ? VisitStep::Stop : VisitStep::Continue;
  };
  const auto read = [&w](uint32_t position, uint8_t& value) {
    value = w.image[position];
    return true;
  };
  const WalkOutcome outcome = WalkContent(*area, area->first, otpVer, read, visit);
  if (outcome.end == WalkEnd::EndOfAutoload) {
    ShowRecord(w, outcome.position, RecordKind::EndOfAutoload,
               sizeAt(outcome.position, kEndOfAutoloadByte));
  }
  return result;
}

ConfigItem* Nic(const ItemTable& nic, ItemId id) {
  return FindItem(nic, id);
}

// Does nothing when the table has no such item, so the callers need not check.
void SetFlag(const ItemTable& nic, ItemId id, uint8_t value) {
  if (ConfigItem* item = Nic(nic, id)) {
    KeepItemByte(*item, value);
  }
}

// Bits 0 and 2 swap roles between the families: 0x04 sets DOCKING on FAMILY_3330 but MAC_CLONE
// elsewhere, while bit 1 is SELF_POWER on both. With SW_FEATURE present a clear bit writes 0
// rather than leaving the item absent; without it the three items stay untouched.
void DeriveFeatures(const IoRequest& context, const ItemTable& nic) {
  const ConfigItem* feature = Nic(nic, ItemId::SwFeature);
  if (feature == nullptr || feature->Valid == 0) {
    return;
  }
  const uint8_t bits = feature->Data[0];
  const bool gigabit = (context.FamilyBits & FAMILY_3330) != 0;
  SetFlag(nic, ItemId::Docking, (bits >> (gigabit ? 2 : 0)) & 1);
  SetFlag(nic, ItemId::SelfPower, (bits >> 1) & 1);
  SetFlag(nic, ItemId::MacClone, (bits >> (gigabit ? 0 : 2)) & 1);
}

// LINK_CAPA from the flow-control value: 4 or 2, 0 when it gives none.
uint8_t CapabilityOfFlowControl(const ConfigItem& flow) {
  // The value lies low byte first: 0x0DE1 is held as E1 0D and gives 4, 0x0061 as 61 00 and gives
  // 2. Besides these only 0x01E1 (4) and 0x0C61 (2) match.
  const uint8_t low = flow.Data[0];
  const uint8_t high = flow.Data[1];
  if (low == 0xE1 && (high == 0x01 || high == 0x0D)) {
    return 4;
  }
  if (low == 0x61 && (high == 0x00 || high == 0x0C)) {
    return 2;
  }
  return 0;
}

uint32_t LinkCapabilityError(IoRequest* context, const ContentParserMedium& medium,
                             const char* text) {
  Report(context, DBG_ALWAYS, kColorRed, "%s", text);
  return medium.linkCapabilityResult;
}

// GBCR decides first: 0x0200 gives 6 whatever flow control says, zero leaves the choice to flow
// control, and another value is an error. Zero without a flow-control value sets no LINK_CAPA and
// still succeeds.
uint32_t DeriveLinkCapability(IoRequest* context, const ContentParserMedium& medium,
                              const ItemTable& nic) {
  ConfigItem* gbcr = Nic(nic, ItemId::GphyGbcr);
  ConfigItem* flow = Nic(nic, ItemId::GphyFlowCtrl);
  const bool hasGbcr = gbcr != nullptr && gbcr->Valid != 0;
  const bool hasFlow = flow != nullptr && flow->Valid != 0;
  uint8_t capability = 0;
  if (hasGbcr) {
    const uint16_t value = ItemWord(*gbcr);
    if (value == kGbcrGigabit) {
      capability = 6;
    } else if (value != 0) {
      return LinkCapabilityError(context, medium, medium.gbcrError);
    } else if (hasFlow && (capability = CapabilityOfFlowControl(*flow)) == 0) {
      return LinkCapabilityError(context, medium, medium.linkCapaError);
    }
  } else if (hasFlow) {
    // Without GBCR, flow control counts only on FAMILY_3320. On other chips the item is dropped
    // and LINK_CAPA is not set, yet the parse goes on.
    if ((context->FamilyBits & FAMILY_3320) == 0) {
      DropItem(*flow);
      return 0;
    }
    if ((capability = CapabilityOfFlowControl(*flow)) == 0) {
      return LinkCapabilityError(context, medium, medium.flowCtrlError);
    }
  }
  if (capability != 0) {
    SetFlag(nic, ItemId::LinkCapa, capability);
  }
  return 0;
}

// A serial number counts only when content holds all of it.
void CheckSerialNumber(const IoRequest& context, const ItemTable& nic) {
  // An incomplete number is dropped without an error, so it reads as absent and the parse still
  // succeeds.
  ConfigItem* serial = Nic(nic, ItemId::Sn);
  if (serial != nullptr && serial->Valid != 0 &&
      !SerialNumberHeldWhole(*serial, context.HwSuppSnVer)) {
    DropItem(*serial);
  }
}

// Only a newer configuration version can fail the parse; a newer PG version just warns. The
// messages come before the decision, so NoCheckVersion changes the result but does not silence the
// warning.
uint32_t CheckVersions(IoRequest* context, const ContentParserMedium& medium,
                       const ContentVersion& version) {
  const int cfg = version.cfgVersion;
  const int toolCfg = static_cast<int>(kPgCfgVersion);
  const int toolMajor = static_cast<int>(kPgVersionMajor);
  const int toolMinor = static_cast<int>(kPgVersionMinor);
  if (cfg > toolCfg) {
    ConsolePrint(context, DBG_ALWAYS, 0, medium.cfgNewerConsole, cfg, toolCfg);
    LogPrint(context, DBG_ALWAYS, context->LogFile, medium.cfgNewerLog, cfg, toolCfg);
    Report(context, DBG_ALWAYS, 0, "CFG file version older than in chip version\n");
    Report(context, DBG_ALWAYS, kColorRed, "Please update PG tool !!!\n");
  }
  // The minor number counts only between equal majors: for a tool at 2.10, content of 2.11 would
  // be newer and content of 1.99 would not.
  const bool pgNewer =
      version.major > toolMajor || (version.major == toolMajor && version.minor > toolMinor);
  if (pgNewer) {
    ConsolePrint(context, DBG_ALWAYS, 0, medium.pgNewerConsole, version.major, version.minor,
                 toolMajor, toolMinor);
    LogPrint(context, DBG_ALWAYS, context->LogFile, medium.pgNewerLog, version.major, version.minor,
             toolMajor, toolMinor);
    Report(context, DBG_ALWAYS, 0, "PG tool version older than in chip version\n");
    Report(context, DBG_ALWAYS, kColorDarkYellow, "Prefer to update PG tool !!!\n");
  }
  if (ShowRecords(*context)) {
    ConsolePrint(context, DBG_ALWAYS, 0, "Nic PG verion = %d.%d\n", version.major, version.minor);
    LogPrint(context, DBG_ALWAYS, context->LogFile, "Nic PG version = %d.%d\n", version.major,
             version.minor);
    ConsolePrint(context, DBG_ALWAYS, 0, "Nic CFG verion = %4.4d\n", cfg);
    LogPrint(context, DBG_ALWAYS, context->LogFile, "Nic CFG version = %4.4d\n", cfg);
  }
  if (cfg <= toolCfg) {
    return 0;
  }
  if (context->Flags.NoCheckVersion != 0) {
    Report(context, DBG_TRACE, 0, "%s", medium.skipVersionCheck);
    return 0;
  }
  return medium.versionNewerResult;
}

// The format strings go straight to the print calls, so their placeholders must match the
// arguments there: position then byte in errorPosition, the content's version before the tool's in
// the version texts.
constexpr ContentParserMedium kEepromParserMedium{
    .positionPrefix = "EEPROM(%04X) =",
    .notRecognised = "The content of Eeprom is not recongized!!!\n",
    .errorPosition = "EEPROM(%04X) = 0x%02X\n",
    .configResult = E_PG_EEPROM_CONFIG,
    .gbcrError = "Parsing EEPROM_GPHY_GBCR Error!!!\n",
    .linkCapaError = "Parsing EEPROM_LINK_CAPA Error!!!\n",
    .flowCtrlError = "Parsing EEPROM_GPHY_FLOW_CTRL Error!!!\n",
    .linkCapabilityResult = kLinkCapabilityParseError,
    .cfgNewerConsole = "Nic CFG verion  = %4.4d, PG tool CFG verion  = %4.4d\n",
    .cfgNewerLog = "Nic CFG version = %4.4d, PG tool CFG verion  = %4.4d\n",
    .pgNewerConsole = "Nic PG verion  = %d.%d, PG Tool PG verion  = %d.%d\n",
    .pgNewerLog = "Nic PG version = %d.%d, PG Tool PG verion  = %d.%d\n",
    .skipVersionCheck = "Skip PG Configuration version check from EEPROM!!!\n",
    .versionNewerResult = E_PG_EEPROM_VERSION_NEWER,
    .nchkctStepsOver = false,
    .testModeRepairs = true,
    .dashTrace = nullptr,
    .decodeOwn = nullptr,
};

// Voids the record with 0x00 fillers, in the image too, so that the records behind it stay in
// the content. Its head reads 0xFF until the last filler is written: a write failing half-way
// ends the content there and never leaves the tail of a torn record for autoload to replay.
uint32_t RepairEepromRecord(IoRequest* context, const EepromByteSetter& setByte, uint32_t position,
                            uint32_t size) {
  auto& image = context->Eeprom.EepromImage;
  // Writes the medium first and the image only on success, so a failed write leaves the image byte
  // as it was.
  const auto set = [&](uint32_t at, uint8_t value) {
    const auto offset = static_cast<uint16_t>(at);
    if (setByte(offset, value) != 0) {
      Report(context, DBG_ALWAYS, kColorRed, "Recover Fail !!!\n");
      return false;
    }
    if (offset < image.size()) {
      image[offset] = value;
    }
    return true;
  };
  // A one-byte record needs no marker, since its single write voids it whole.
  if (size > 1 && !set(position, kEndOfAutoloadByte)) {
    return E_PG_EEPROM_ERASE_FAIL;
  }
  // Counts down so that the head comes last. A two-byte record at 0x000C gets 0xFF at 0x000C, 0x00
  // at 0x000D, then 0x00 at 0x000C.
  for (uint32_t k = size; k-- > 0;) {
    if (!set(position + k, kInvalidCommandByte)) {
      return E_PG_EEPROM_ERASE_FAIL;
    }
    Report(context, DBG_ALWAYS, 0, "Recover 0x%04X to 0x00 Successfully\n", position + k);
  }
  // Reached only with every filler written; a repair broken off does not set the bit.
  context->Eeprom.EepromIoErr |= kEepromIoErrRecovery;
  return 0;
}

// Seeds the node ID before the walk, so that a record holding only part of it replaces just those
// bytes. The bound keeps all six bytes inside the image; when a check fails, the item stays absent
// until a record sets it.
void TakeContainerNodeId(IoRequest* context, const ItemTable& nic) {
  ConfigItem* nodeId = Nic(nic, ItemId::NodeId);
  const uint32_t at = context->Eeprom.EepromNodeIdVer;
  if (context->HwSuppOtpVer == 0 || nodeId == nullptr || at + 6 > kEepromMaxBytes) {
    return;
  }
  PlaceItemBytes(*nodeId, 0, std::span(context->Eeprom.EepromImage).subspan(at, 6));
}

}  // namespace

// Items taken before a failure stay in the table, as nothing is rolled back, so after a nonzero
// result the table may be partly filled.
uint32_t ParseContent(IoRequest* context, const ContentParserMedium& medium,
                      std::span<uint8_t> image, ParsedArea area, const ItemTable& nic,
                      const RecordRepair& repair, ContentVersion& version, bool& versionFound) {
  version = ContentVersion{};
  versionFound = false;
  const Walk walk{context, medium, image, nic, repair, version, versionFound};
  if (uint32_t result = WalkRecords(walk, area); result != 0) {
    return result;
  }
  // Waits for the whole walk because a later record can still replace or complete an item.
  DeriveFeatures(*context, nic);
  if (uint32_t result = DeriveLinkCapability(context, medium, nic); result != 0) {
    return result;
  }
  CheckSerialNumber(*context, nic);
  return CheckVersions(context, medium, version);
}

const ContentParserMedium& EepromParserMedium() {
  return kEepromParserMedium;
}

uint32_t SetEepromTableFromNic(IoRequest* context, Adapter* adapter,
                               const EepromByteSetter& setByte) {
  OpTrace trace(context, adapter, "SetEepromTableFromNic");
  EepromTable& eeprom = context->Eeprom;
  const ItemTable nic = EepromNicItems(eeprom);
  // Must precede TakeContainerNodeId, or the node ID just placed would be cleared again.
  InitItemTable(nic);
  TakeContainerNodeId(context, nic);
  const RecordRepair repair = [&](uint32_t position, uint32_t size) {
    return RepairEepromRecord(context, setByte, position, size);
  };
  ContentVersion version;
  bool found = false;
  const ParsedArea area{eeprom.EepromSkipByte, eeprom.EepromLimit};
  const uint32_t result = ParseContent(context, kEepromParserMedium, eeprom.EepromImage, area, nic,
                                       repair, version, found);
  // Stored before the result is returned, so a refused version can still be read: content with
  // configuration 1020 may fail the parse and yet leave 1020 in NicCfgVersion.
  eeprom.NicPgMajor = version.major;
  eeprom.NicPgMinor = version.minor;
  eeprom.NicCfgVersion = version.cfgVersion;
  return result;
}
