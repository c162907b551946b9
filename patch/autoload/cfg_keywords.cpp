/*
 * Applies one keyword line of a CFG or node-ID file to the read state. ProcessCfgKeyword decides
 * whether the line belongs to the file being read, looks up the handler in kCfgKeywordRows and the
 * target item in state.cfg, and calls the handler with both. Handlers parse the value through the
 * cfg_line helpers, then keep or drop the item, change bits of context->LanCfgVal, or only check
 * something; nonzero results are error codes. state.nic, the chip's content, decides whether a
 * default value is kept. RangeLine reads the node ID already stored in state.cfg, so NODEID has to
 * be processed before STARTID and ENDID.
 */
#include "patch/autoload/cfg_keywords.h"

#include <algorithm>
#include <array>
#include <string>

#include "patch/autoload/cfg_line.h"
#include "patch/autoload/cfg_pid_check.h"
#include "patch/autoload/item_defaults.h"
#include "patch/autoload/lan_cfg_check.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/string_descriptor.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

namespace {

using NodeId = std::array<uint8_t, 6>;

// VersionLine compares a prefix of kCfgVersionChars characters with this text, so the two
// constants must change together: a five-character prefix could not equal a six-character text.
constexpr const char* kCfgVersionText = "1.019";
constexpr size_t kCfgVersionChars = 5;

bool NicHolds(const CfgReadState& state, ItemId id) {
  return ItemPresent(state.nic, id);
}

// Changes only the bits in `bit` and leaves the rest of LanCfgVal alone, so several lines can
// contribute to the same word in any order.
void SetLanBit(IoRequest& context, uint32_t bit, bool on) {
  if (on) {
    context.LanCfgVal |= bit;
  } else {
    context.LanCfgVal &= ~bit;
  }
}

// Writes `flag` only on success; a malformed value leaves it as the caller set it and gives the
// error code that the caller returns unchanged.
uint32_t FlagOrMalformed(std::string_view value, uint8_t& flag) {
  const std::optional<uint8_t> read = ReadFlagToken(value);
  if (!read) {
    return E_PG_CHECK_CFG_FILE;
  }
  flag = *read;
  return 0;
}

// For items whose stored byte is the same as the byte compared with the default. PhyFlagLine,
// where the two differ, calls KeepUnlessDefault directly.
void KeepFlagUnlessDefault(const IoRequest& context, const CfgReadState& state, ConfigItem& item,
                           ItemId id, uint8_t flag) {
  const uint8_t value[] = {flag};
  KeepUnlessDefault(context, state, item, id, value, value);
}

// A node ID that is present and not all zero.
bool NodeIdOf(const CfgReadState& state, NodeId& nodeId) {
  const ConfigItem* item = FindItem(state.cfg, ItemId::NodeId);
  // An item shorter than six bytes counts as no node ID, which also keeps the copy below within
  // the item's data.
  if (item == nullptr || item->Valid == 0 || item->DataLength < nodeId.size()) {
    return false;
  }
  std::copy_n(item->Data.begin(), nodeId.size(), nodeId.begin());
  return std::ranges::any_of(nodeId, [](uint8_t b) { return b != 0; });
}

uint32_t NodeIdLine(IoRequest* context, Adapter* adapter, CfgReadState& state, ConfigItem& item,
                    ItemId, std::string_view value) {
  // With MacUnchanged set, the chip's own node ID takes the place of the file's. Clearing
  // nodeIdFromFile makes this and later NODEID lines return before their value is parsed, and line
  // number 0 records that no line supplied the ID. When the chip holds none, the file's value is
  // used after all.
  if (context->Flags.MacUnchanged != 0 && state.nodeIdFromFile) {
    NodeId chip{};
    bool holds = false;
    if (uint32_t result = state.medium->chipNodeId(context, adapter, chip, holds); result != 0) {
      return result;
    }
    if (holds) {
      KeepItem(item, chip);
      state.nodeIdFromFile = false;
      context->CfgNodeIdLine = 0;
    }
  }
  if (!state.nodeIdFromFile) {
    return 0;
  }
  NodeId nodeId{};
  if (!ReadHexTokens(value, nodeId.size(), nodeId)) {
    return E_PG_CHECK_CFG_FILE;
  }
  // A later valid NODEID line overwrites both the item and the line number, so the two stay a
  // pair: CfgNodeIdLine names the line the kept bytes came from.
  KeepItem(item, nodeId);
  context->CfgNodeIdLine = state.lineNumber;
  return 0;
}

// STARTID (lower) or ENDID (upper): the first differing byte decides.
uint32_t RangeLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem&, ItemId id,
                   std::string_view value) {
  NodeId nodeId{};
  // The bounds are checked against the ID kept so far, which may be the chip's own rather than the
  // file's. Without a usable ID the line fails before its value is parsed.
  if (!NodeIdOf(state, nodeId)) {
    Report(context, DBG_ALWAYS, kColorRed, "%s", state.medium->emptyNodeIdMessage);
    return E_PG_FORMAT_MISMATCH;
  }
  NodeId limit{};
  if (!ReadHexTokens(value, limit.size(), limit)) {
    return E_PG_CHECK_CFG_FILE;
  }
  const bool lower = id == ItemId::StartId;
  // Bytes are compared from the most significant down, and a limit equal to the node ID passes, so
  // both bounds are inclusive. With node ID 02 C5 A1 68 00 10, STARTID 02 C5 A1 68 00 01 differs
  // in the last byte; 01 < 10 is true and matches `lower`, so it passes. ENDID 02 C5 A1 68 00 0F
  // also gives true, but `lower` is false, so it is refused.
  for (size_t i = 0; i < nodeId.size(); ++i) {
    if (limit[i] == nodeId[i]) {
      continue;
    }
    if ((limit[i] < nodeId[i]) == lower) {
      return 0;
    }
    Report(context, DBG_ALWAYS, kColorRed, "Failed: Current NODEID wrap the\n");
    Report(context, DBG_ALWAYS, kColorRed,
           lower ? "STARTID's boundary - Please check the STARTID\n"
                 : "ENDID's boundary - Please check the ENDID\n");
    return E_PG_FORMAT_MISMATCH;
  }
  return 0;
}

// The default branch serves BcdDevice, the only other item routed to UsbIdLine. UsbIdMailbox
// relies on the same three-way split.
uint16_t DefaultUsbId(const IoRequest& context, ItemId id) {
  switch (id) {
    case ItemId::Vid:
      return context.DefaultVid;
    case ItemId::Pid:
      return context.DefaultPid;
    default:
      return context.DefaultBcdDevice;
  }
}

MailboxRecord UsbIdMailbox(ItemId id, uint16_t value) {
  switch (id) {
    case ItemId::Vid:
      return MailboxVid(value);
    case ItemId::Pid:
      return MailboxPid(value);
    default:
      return MailboxBcd(value);
  }
}

uint32_t UsbIdLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item, ItemId id,
                   std::string_view value) {
  std::array<uint8_t, 2> bytes{};
  if (!ReadHexTokens(value, bytes.size(), bytes)) {
    return E_PG_CHECK_CFG_FILE;
  }
  // The first token is the high byte: "12 34" gives 0x1234.
  const auto number = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  // The default rule is written out here instead of calling KeepUnlessDefault, because the
  // comparison is on the 16-bit number while the stored form depends on UsbIdViaMailbox.
  if (number == DefaultUsbId(*context, id) && !NicHolds(state, id)) {
    DropItem(item);
    return 0;
  }
  if (context->UsbIdViaMailbox != 0) {
    KeepItem(item, UsbIdMailbox(id, number));
  } else {
    KeepItemWord(item, number);
  }
  // A PID equal to the default that the chip's content does not hold has returned above, so
  // CheckCFGPID is not consulted for it.
  if (id == ItemId::Pid && !CheckCFGPID(*context, number)) {
    Report(context, DBG_ALWAYS, kColorRed, "Invalid PID!!!\n");
    return E_PG_FORMAT_MISMATCH;
  }
  return 0;
}

uint32_t LedSelCfgLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                       ItemId id, std::string_view value) {
  std::array<uint8_t, 8> bytes{};
  // The token count must match exactly, so a two-byte value is refused when HwSuppOtpVer is 2 or
  // more, and an eight-byte value is refused below that.
  const size_t count = context->HwSuppOtpVer < 2 ? 2 : 8;
  if (!ReadHexTokens(value, count, bytes)) {
    return E_PG_CHECK_CFG_FILE;
  }
  // Only the bytes read are compared and stored; in the two-byte form the six zero bytes behind
  // them must not reach the item.
  const auto given = std::span<const uint8_t>(bytes).first(count);
  KeepUnlessDefault(*context, state, item, id, given, given);
  return 0;
}

// The message for an over-long name and the fixed character limits for FAMILY_3320 and for
// FAMILY_3330 or FAMILY_3360. NameLimit uses the numbers only when NoCheckStringLen is set.
struct NameLimits {
  const char* tooLong;
  size_t fixed3320;
  size_t fixedOthers;
};

constexpr NameLimits kManufacturerLimits{"Failed: Manufacture name too long\n", 17, 10};
constexpr NameLimits kProductLimits{"Failed: Product name too long\n", 30, 28};

// The most characters the chip takes for the name; 0 when it has no fixed limit.
size_t NameLimit(const IoRequest& context, ItemId id) {
  const NameLimits& limits = id == ItemId::Manufacture ? kManufacturerLimits : kProductLimits;
  // NoCheckStringLen switches from the context's byte limits to the fixed ones per family.
  // FAMILY_3320 is tested first, so it wins if several family bits are set; a family outside these
  // three has no limit here.
  if (context.Flags.NoCheckStringLen != 0) {
    if ((context.FamilyBits & FAMILY_3320) != 0) {
      return limits.fixed3320;
    }
    if ((context.FamilyBits & (FAMILY_3330 | FAMILY_3360)) != 0) {
      return limits.fixedOthers;
    }
    return 0;
  }
  const size_t maxBytes =
      id == ItemId::Manufacture ? context.MaxManufacturerLen : context.MaxProductLen;
  // A USB string descriptor has two header bytes and then two bytes per character, so 22 bytes
  // leave room for (22 - 2) / 2 = 10 characters. The test for less than 2 keeps the unsigned
  // subtraction from wrapping to a huge limit.
  return maxBytes < 2 ? 0 : (maxBytes - 2) / 2;
}

uint32_t NameTooLong(IoRequest* context, ItemId id, size_t limit) {
  const NameLimits& limits = id == ItemId::Manufacture ? kManufacturerLimits : kProductLimits;
  Report(context, DBG_ALWAYS, kColorRed, "%s", limits.tooLong);
  // The cast matches the int that %d expects; size_t may be wider.
  Report(context, DBG_ALWAYS, kColorRed, "Maximum length allowed - %d characters\n",
         static_cast<int>(limit));
  return E_PG_CHECK_CFG_FILE;
}

// The view ends at the first NUL, so the default texts in the context must be NUL-terminated for
// the comparison in DescriptorLine to work.
std::string_view DefaultName(const IoRequest& context, ItemId id) {
  return id == ItemId::Manufacture ? std::string_view(context.DefaultManufacturer.data())
                                   : std::string_view(context.DefaultProduct.data());
}

uint32_t DescriptorLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                        ItemId id, std::string_view value) {
  // A tab ends the name, while blanks belong to it. Exactly one blank must follow the '=' and is
  // removed: "= USB Dock" gives "USB Dock", "=USB Dock" is refused, and a second leading blank
  // would become part of the name.
  value = value.substr(0, value.find('\t'));
  if (value.empty() || value[0] != ' ') {
    return E_PG_CHECK_CFG_FILE;
  }
  const std::string_view name = value.substr(1);
  // Code 32 and above; bytes of multi-byte characters count as below.
  if (std::ranges::any_of(name, [](char c) { return static_cast<signed char>(c) < 32; })) {
    return E_PG_CHECK_CFG_FILE;
  }
  if (name == DefaultName(*context, id) && !NicHolds(state, id)) {
    DropItem(item);
    return 0;
  }
  const size_t limit = NameLimit(*context, id);
  // Only single-byte characters are left after the check above, so the byte count is also the
  // character count that the limit is given in.
  if (limit != 0 && name.size() > limit) {
    return NameTooLong(context, id, limit);
  }
  const std::optional<DescriptorBytes> descriptor =
      BuildStringDescriptor(name, context->HwSuppDescVer);
  if (!descriptor) {
    // Longer than an item can hold, whatever the chip's own limit says.
    return NameTooLong(context, id, MaxDescriptorChars(context->HwSuppDescVer));
  }
  KeepItem(item, std::span(descriptor->bytes).first(descriptor->length));
  return 0;
}

uint32_t InvalidSerialNumber(IoRequest* context) {
  Report(context, DBG_ALWAYS, kColorRed, "Failed: invalid serial number.\n");
  Report(context, DBG_ALWAYS, kColorRed, "Please input 3 bytes Hex values.\n");
  return E_PG_CHECK_CFG_FILE;
}

// Three tokens of exactly two characters, nothing after the last.
bool SerialTokens(std::string_view value, SerialChars& chars) {
  // Upper-cases as it copies, so "00 00 0f" becomes "00000F". Only token lengths are checked here,
  // which is why the caller also runs SerialCharsAreHex. A missing token has length 0 and fails; a
  // trailing blank fails the final comparison.
  size_t at = 0;
  for (size_t token = 0; token < 3; ++token) {
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) {
      ++at;
    }
    const size_t end = value.find_first_of(" \t", at);
    const size_t stop = end == std::string_view::npos ? value.size() : end;
    if (stop - at != 2) {
      return false;
    }
    chars[2 * token] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[at])));
    chars[2 * token + 1] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(value[at + 1])));
    at = stop;
  }
  return at == value.size();
}

uint32_t SerialNumberLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                          ItemId id, std::string_view value) {
  // The order of the checks matters: a chip without serial number support refuses the line even
  // when MacAssign would have it ignored.
  if (context->HwSuppSnVer == 0) {
    return E_PG_CHECK_CFG_FILE;
  }
  if (context->Flags.MacAssign != 0) {
    return 0;
  }
  const ConfigItem* chip = FindItem(state.nic, id);
  // A serial number already in the chip wins over the file unless ForceSerialWrite is set. The
  // line's value is then not parsed, and line number 0 records that the file did not supply the
  // number. Nine bytes are taken for HwSuppSnVer 2, twelve otherwise.
  if (chip != nullptr && chip->Valid != 0 && context->Flags.ForceSerialWrite == 0) {
    const uint8_t length = context->HwSuppSnVer == 2 ? 9 : 12;
    KeepItem(item, std::span(chip->Data).first(length));
    context->CfgSerialLine = 0;
    return 0;
  }
  SerialChars chars{};
  if (!SerialTokens(value, chars) || !SerialCharsAreHex(chars)) {
    return InvalidSerialNumber(context);
  }
  uint8_t length = 0;
  const auto data = SerialNumberData(chars, context->HwSuppSnVer, length);
  KeepItem(item, std::span(*data).first(length));
  context->CfgSerialLine = state.lineNumber;
  return 0;
}

uint32_t LanBitLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem&, ItemId id,
                    std::string_view value) {
  // When the LAN configuration was given elsewhere, the line is accepted without checking its
  // value, and the seen marks stay unset.
  if (context->Flags.LanCfgGiven != 0) {
    return 0;
  }
  uint8_t flag = 0;
  if (uint32_t result = FlagOrMalformed(value, flag); result != 0) {
    return result;
  }
  const bool lanDis = id == ItemId::LanDis;
  (lanDis ? state.lanDisSeen : state.linkOkSeen) = true;
  // The bit records a difference from the default, not the flag itself: with a default of 1, "00"
  // sets the bit and "01" clears it. No item is kept for these keywords.
  SetLanBit(*context, lanDis ? kLanCfgLanDisable : kLanCfgLinkOk,
            flag != ItemDefaultNumber(*context, id));
  return 0;
}

uint32_t SpiFlashEnLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                        ItemId id, std::string_view value) {
  if (context->ProfileFlagH != 0) {
    return 0;
  }
  uint8_t flag = 0;
  if (uint32_t result = FlagOrMalformed(value, flag); result != 0) {
    return result;
  }
  state.spiFlashEnSeen = true;
  KeepFlagUnlessDefault(*context, state, item, id, flag);
  // Must follow the keep-or-drop step, since item.Valid tells whether the flag was kept. Unlike in
  // LanBitLine, the bit takes the flag's own value.
  if (context->HwSuppLanCfgVer == 2 && item.Valid != 0) {
    SetLanBit(*context, kLanCfgSpiFlashEn, flag != 0);
  }
  return 0;
}

uint32_t LanWakeEnLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                       ItemId id, std::string_view value) {
  // HwSuppLanCfgVer 2 keeps the item even at its default and mirrors the difference from the
  // default in LanCfgVal. Other versions follow the default rule and leave LanCfgVal alone, so
  // LanCfgGiven does not concern them.
  const bool version2 = context->HwSuppLanCfgVer == 2;
  if (version2 && context->Flags.LanCfgGiven != 0) {
    return 0;
  }
  uint8_t flag = 0;
  if (uint32_t result = FlagOrMalformed(value, flag); result != 0) {
    return result;
  }
  state.lanWakeEnSeen = true;
  if (version2) {
    KeepItemByte(item, flag);
    SetLanBit(*context, kLanCfgLanWake, flag != ItemDefaultNumber(*context, id));
  } else {
    KeepFlagUnlessDefault(*context, state, item, id, flag);
  }
  return 0;
}

// GPHY_FLOW_CTRL and CTAPSHORT: a flag that becomes a PHY value.
uint32_t PhyFlagLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item, ItemId id,
                     std::string_view value) {
  const bool flowControl = id == ItemId::GphyFlowCtrl;
  if (flowControl && context->ProfileFlagF != 0) {
    return 0;
  }
  uint8_t flag = 0;
  if (uint32_t result = FlagOrMalformed(value, flag); result != 0) {
    return result;
  }
  const uint8_t given[] = {flag};
  // The default is compared with the flag from the file, but the item stores the 16-bit value, low
  // byte first: CTAPSHORT "01" is compared as 01, selects 0x0840 and is stored as 40 08.
  const uint16_t phy = flowControl ? (flag != 0 ? 0x0DE1 : 0x01E1) : (flag != 0 ? 0x0840 : 0x0800);
  const uint8_t stored[] = {static_cast<uint8_t>(phy), static_cast<uint8_t>(phy >> 8)};
  KeepUnlessDefault(*context, state, item, id, given, stored);
  return 0;
}

uint32_t LinkCapaLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                      ItemId id, std::string_view value) {
  if (context->ProfileFlagG != 0) {
    return 0;
  }
  uint8_t capability = 0;
  const std::optional<std::string_view> token = ReadLastToken(value);
  // The single token must be exactly two hex digits starting with '0', so "02" is read while "2"
  // and "002" are refused.
  if (!token || token->front() != '0' || !ReadHexTokens(*token, 1, std::span(&capability, 1))) {
    return E_PG_CHECK_CFG_FILE;
  }
  const bool gigabit = (context->FamilyBits & FAMILY_3330) != 0;
  // 2 and 4 are valid for any family, 6 only with FAMILY_3330; other values are errors, not
  // ignored.
  if (capability != 2 && capability != 4 && !(capability == 6 && gigabit)) {
    return E_PG_CHECK_CFG_FILE;
  }
  KeepFlagUnlessDefault(*context, state, item, id, capability);
  return 0;
}

uint32_t DisableU2SusPhyLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                             ItemId id, std::string_view value) {
  // A profile without ProfileFlagE refuses the keyword outright, even with Du2sphy set; only after
  // that may Du2sphy cause the line to be ignored.
  if (context->ProfileFlagE == 0) {
    return E_PG_CHECK_CFG_FILE;
  }
  if (context->Flags.Du2sphy != 0) {
    return 0;
  }
  uint8_t flag = 0;
  if (uint32_t result = FlagOrMalformed(value, flag); result != 0) {
    return result;
  }
  KeepFlagUnlessDefault(*context, state, item, id, flag);
  return 0;
}

uint32_t TxPolSwapLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item,
                       ItemId id, std::string_view value) {
  uint8_t byte = 0;
  // Any byte from 00 to FF is accepted here, unlike the keywords read with ReadFlagToken, which
  // take only 00 and 01.
  if (!ReadHexTokens(value, 1, std::span(&byte, 1))) {
    return E_PG_CHECK_CFG_FILE;
  }
  KeepFlagUnlessDefault(*context, state, item, id, byte);
  return 0;
}

uint32_t FlagLine(IoRequest* context, Adapter*, CfgReadState& state, ConfigItem& item, ItemId id,
                  std::string_view value) {
  uint8_t flag = 0;
  if (uint32_t result = FlagOrMalformed(value, flag); result != 0) {
    return result;
  }
  KeepFlagUnlessDefault(*context, state, item, id, flag);
  return 0;
}

uint32_t VersionLine(IoRequest* context, Adapter* adapter, CfgReadState& state, ConfigItem&, ItemId,
                     std::string_view value) {
  const std::optional<std::string_view> token = ReadLastToken(value);
  // Only the prefix has to match: "1.0195" passes, "1.01" is too short, and "1.019 x" fails
  // because it holds two tokens.
  if (token && token->substr(0, kCfgVersionChars) == kCfgVersionText) {
    state.versionSeen = true;
    return 0;
  }
  const long index = adapter->NicIndex;
  // %s needs a terminated string, which a view into the line is not. Without a single token the
  // whole value is shown.
  const std::string given(token.value_or(value));
  Report(context, DBG_ALWAYS, kColorRed, "#%ld Configuration Version does not correct!!!\n", index);
  // The medium's text serves as the format string, so it must take a long and then a string, in
  // that order.
  Report(context, DBG_ALWAYS, kColorRed, state.medium->versionWrongSecondLine, index,
         state.medium->versionWrongNamesExpected ? kCfgVersionText : given.c_str());
  return E_PG_CONFIG_VERSION_MISMATCH;
}

// The first row with a matching ID is used. Handlers shared by several items test for some of them
// and treat the rest as the other case; LanBitLine, for instance, handles everything but LanDis as
// LinkOk. Routing a new item to a shared handler therefore needs a look at its branches.
constexpr CfgKeywordRow kCfgKeywordRows[] = {
    {ItemId::NodeId, NodeIdLine},
    {ItemId::StartId, RangeLine},
    {ItemId::EndId, RangeLine},
    {ItemId::Vid, UsbIdLine},
    {ItemId::Pid, UsbIdLine},
    {ItemId::BcdDevice, UsbIdLine},
    {ItemId::LedSelCfg, LedSelCfgLine},
    {ItemId::Manufacture, DescriptorLine},
    {ItemId::Product, DescriptorLine},
    {ItemId::Sn, SerialNumberLine},
    {ItemId::LanDis, LanBitLine},
    {ItemId::LinkOk, LanBitLine},
    {ItemId::SpiFlashEn, SpiFlashEnLine},
    {ItemId::LanWakeEn, LanWakeEnLine},
    {ItemId::GphyFlowCtrl, PhyFlagLine},
    {ItemId::CTapShort, PhyFlagLine},
    {ItemId::LinkCapa, LinkCapaLine},
    {ItemId::DisableU2SusPhy, DisableU2SusPhyLine},
    {ItemId::TxPolSwap, TxPolSwapLine},
    {ItemId::LpmBeslEn, FlagLine},
    {ItemId::EepromEn, FlagLine},
    {ItemId::NoRemoteWakeup, FlagLine},
    {ItemId::BosDescSuperspeed, FlagLine},
    {ItemId::Docking, FlagLine},
    {ItemId::EcmFlowCtrl, FlagLine},
    {ItemId::SelfPower, FlagLine},
    {ItemId::LpmEn, FlagLine},
    {ItemId::MacClone, FlagLine},
    {ItemId::AppleLightning, FlagLine},
    {ItemId::MdiSwap, FlagLine},
    {ItemId::VersionInfo, VersionLine},
};

bool NodeIdKeyword(ItemId id) {
  return id == ItemId::NodeId || id == ItemId::StartId || id == ItemId::EndId;
}

}  // namespace

std::span<const CfgKeywordRow> CfgKeywordRows() {
  return kCfgKeywordRows;
}

void KeepUnlessDefault(const IoRequest& context, const CfgReadState& state, ConfigItem& item,
                       ItemId id, std::span<const uint8_t> value, std::span<const uint8_t> stored) {
  // `value` is in the form the default is known in, `stored` in the form the item holds; they
  // differ only for the PHY flags.
  if (!IsItemDefault(context, id, value) || NicHolds(state, id)) {
    KeepItem(item, stored);
  } else {
    DropItem(item);
  }
}

uint32_t ProcessCfgKeyword(IoRequest* context, Adapter* adapter, CfgReadState& state, ItemId id,
                           std::string_view value) {
  // The node-ID lines come from one file only: the node-ID file with /mgmtmac.
  const bool fromNodeIdFile = context->Flags.MacFromNodeIdFile != 0;
  // A node-ID keyword runs only when the file being read is the chosen source; other keywords run
  // only outside the node-ID file. With MacFromNodeIdFile set, NODEID in the main file is skipped
  // and the one in the node-ID file is used, while a VID line there is ignored.
  if (NodeIdKeyword(id) ? fromNodeIdFile != state.nodeIdFileOnly : state.nodeIdFileOnly) {
    return 0;
  }
  const auto* row =
      std::ranges::find_if(kCfgKeywordRows, [id](const CfgKeywordRow& r) { return r.id == id; });
  ConfigItem* item = FindItem(state.cfg, id);
  // A keyword without a handler, or without an item in state.cfg, is no error. The item test also
  // protects the dereference in the call below.
  if (row == std::end(kCfgKeywordRows) || item == nullptr) {
    return 0;
  }
  return row->handler(context, adapter, state, *item, id, value);
}
