// Handlers of the options that take arguments.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>

#include "patch/base/command_codes.h"
#include "patch/base/hex.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/run/option_handlers.h"

namespace {

// Width of each kind of hexadecimal argument.
constexpr unsigned kHex8 = 8;
constexpr unsigned kHex16 = 16;
constexpr unsigned kHex32 = 32;

// /wswdef data: exactly two bytes.
constexpr size_t kSwDefDataBytes = 2;
// Texts of /vidpid and /bcddev.
constexpr size_t kIdTextChars = 4;
// The product string descriptor: a two-byte header and one 16-bit unit per character, 58 bytes
// in all, so 28 characters, each a printable ASCII character (the unit's high byte is 0).
constexpr size_t kProductDescriptorChars = 28;

// A USB ID as the descriptor stores it: exactly four hexadecimal digits.
bool IsIdText(const char* text) {
  // The length is tested first, so all_of reads exactly four characters. The cast to unsigned char
  // is needed because isxdigit is undefined for negative values other than EOF.
  return std::strlen(text) == kIdTextChars && std::all_of(text, text + kIdTextChars, [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// Text the product string descriptor holds as given: never cut, never widened.
bool IsProductText(const char* text) {
  // The accepted range runs from the space, 0x20, to the tilde, 0x7E. Empty text passes, since
  // all_of is true for an empty range.
  const size_t length = std::strlen(text);
  return length <= kProductDescriptorChars && std::all_of(text, text + length, [](char c) {
           return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
         });
}

// Takes the next entry as hex bytes into `out`; the byte count, or nullopt.
std::optional<size_t> TakeHexBytes(ArgCursor& cursor, std::span<uint8_t> out) {
  // The entry is taken as writable text because HexToUpper rewrites it in place.
  char* text = cursor.Take();
  if (text == nullptr) {
    return std::nullopt;
  }
  HexToUpper(text);
  return HexTextToBytes(text, out);
}

// Cuts the text to N - 1 characters and always writes the terminator, so N must be at least 1. The
// handlers below check the length before they call it, which is why nothing they accept should
// need cutting as long as the destination has room for the checked length and the terminator.
template <size_t N>
void CopyText(std::array<char, N>& destination, const char* text) {
  size_t length = std::min(std::strlen(text), N - 1);
  std::memcpy(destination.data(), text, length);
  destination[length] = '\0';
}

// Takes the record address and data of /wpla, /wusb, /wdshocp into the option values.
uint32_t TakeAddressAndData(IoRequest& context, ArgCursor& cursor, unsigned addressBits) {
  // The address width comes from the caller. The data is decoded straight into RecordData, whose
  // size bounds it through the span, while address and length are stored only once both entries
  // have parsed.
  std::optional<uint32_t> address = TakeHex(cursor, addressBits);
  if (!address) {
    return E_PG_FORMAT_MISMATCH;
  }
  std::optional<size_t> length = TakeHexBytes(cursor, context.Values.RecordData);
  if (!length) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.RecordAddress = *address;
  // The length field has one byte, so RecordData must not grow beyond 255 bytes without widening
  // it.
  context.Values.RecordDataLength = static_cast<uint8_t>(*length);
  return 0;
}

}  // namespace

uint32_t OnSelectNic(IoRequest& context, ArgCursor& cursor, const OptionRow&) {
  std::optional<uint32_t> number = TakeDecimal(cursor);
  if (!number) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.SelectedNic = *number;  // the adapter search checks the range
  // CheckSelection tests this flag, not the number, to learn whether an adapter was chosen. A
  // repeated option replaces the earlier number.
  context.NicSelected = 1;
  return 0;
}

// Claims the command before it takes any entry, then reads type, offset and byte count in that
// order. OnWriteReg uses it for its own first three entries.
uint32_t OnReadReg(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  std::optional<uint32_t> type = TakeHex(cursor, kHex8);
  // Each step runs only when the one before it succeeded, so a single test of the last value
  // covers all three. With the entries `1` and `10` and nothing after them, type and offset parse,
  // `bytes` is nullopt and no value is stored.
  std::optional<uint32_t> offset = type ? TakeHex(cursor, kHex16) : std::nullopt;
  std::optional<uint32_t> bytes = offset ? TakeHex(cursor, kHex8) : std::nullopt;
  if (!bytes) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.RegType = static_cast<uint8_t>(*type);
  context.Values.RegOffset = static_cast<uint16_t>(*offset);
  context.Values.RegBytes = static_cast<uint8_t>(*bytes);
  return 0;
}

uint32_t OnWriteReg(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  // With a fourth entry left it is the data; with three the data are 0xFF bytes.
  bool dataGiven = cursor.Remaining() >= 4;
  // The remaining entries had to be counted before this call, which moves the cursor past three of
  // them: with four left before it, only the data entry is left after it.
  if (uint32_t result = OnReadReg(context, cursor, row); result != 0) {
    return result;
  }
  OptionValues& values = context.Values;
  // Any byte count the option can give fits the data buffer.
  static_assert(std::numeric_limits<decltype(values.RegBytes)>::max() <= kRegDataSize);
  if (!dataGiven) {
    // Only the first RegBytes bytes are set. A count of 4 gives FF FF FF FF and leaves the rest of
    // the buffer as it was.
    std::fill_n(values.RegData.begin(), values.RegBytes, uint8_t{0xFF});
    return 0;
  }
  std::optional<size_t> length = TakeHexBytes(cursor, values.RegData);
  // The data must match the byte count exactly: three bytes given for a count of 4 are refused,
  // not padded.
  if (!length || *length != values.RegBytes) {
    return E_PG_FORMAT_MISMATCH;
  }
  return 0;
}

// Base and offset are chained as in OnReadReg and stored only when both parse. OnWritePhy relies
// on the cursor then standing at its value.
uint32_t OnReadPhy(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  std::optional<uint32_t> base = TakeHex(cursor, kHex16);
  std::optional<uint32_t> offset = base ? TakeHex(cursor, kHex16) : std::nullopt;
  if (!offset) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.PhyBase = static_cast<uint16_t>(*base);
  context.Values.PhyOffset = static_cast<uint16_t>(*offset);
  return 0;
}

// When the value is bad, the command, base and offset set by OnReadPhy stay in the request, so the
// caller has to act on the result.
uint32_t OnWritePhy(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = OnReadPhy(context, cursor, row); result != 0) {
    return result;
  }
  std::optional<uint32_t> value = TakeHex(cursor, kHex16);
  if (!value) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.PhyValue = static_cast<uint16_t>(*value);
  return 0;
}

uint32_t OnContentByte(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // Too few entries give E_PG_ACTION_CONFLICT, while malformed ones give E_PG_FORMAT_MISMATCH
  // below. In both cases the command is already claimed.
  if (cursor.Remaining() < 2) {
    return E_PG_ACTION_CONFLICT;
  }
  std::optional<uint32_t> offset = TakeHex(cursor, kHex16);
  std::optional<uint32_t> value = offset ? TakeHex(cursor, kHex8) : std::nullopt;
  if (!value) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.ContentOffset = static_cast<uint16_t>(*offset);
  context.Values.ContentValue = static_cast<uint8_t>(*value);
  return 0;
}

uint32_t OnWriteBytes(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // Shares its parsing with OnWriteDashOcp; here the address may have 16 bits.
  return TakeAddressAndData(context, cursor, kHex16);
}

uint32_t OnWriteGphy(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  std::optional<uint32_t> address = TakeHex(cursor, kHex16);
  std::optional<uint32_t> value = address ? TakeHex(cursor, kHex16) : std::nullopt;
  if (!value) {
    return E_PG_FORMAT_MISMATCH;
  }
  // The value goes to RecordValue as one 16-bit number, so RecordData and RecordDataLength keep
  // what they held.
  context.Values.RecordAddress = *address;
  context.Values.RecordValue = static_cast<uint16_t>(*value);
  return 0;
}

// Kind 0 is a UPHY 2.0 register (8-bit value), kind 1 a UPHY 3.0 one (16-bit value); the
// value of any other kind is taken but not read.
uint32_t OnWriteUphy(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // All three entries must be there even for a kind whose value is skipped, so the Take() for such
  // a kind has an entry to consume.
  if (cursor.Remaining() < 3) {
    return E_PG_FORMAT_MISMATCH;
  }
  std::optional<uint32_t> kind = TakeHex(cursor, kHex8);
  std::optional<uint32_t> address = kind ? TakeHex(cursor, kHex8) : std::nullopt;
  if (!address) {
    return E_PG_FORMAT_MISMATCH;
  }
  // Starts at 0, not nullopt, so that a kind above 1 passes the test below and stores 0. Only a
  // failed parse for kind 0 or 1 makes it nullopt.
  std::optional<uint32_t> value = 0;
  // The kind must be known before the value can be parsed, as it sets the width: `1FF` does not
  // fit the 8 bits of kind 0 but is a valid value for kind 1.
  if (*kind <= 1) {
    value = TakeHex(cursor, *kind == 0 ? kHex8 : kHex16);
  } else {
    // Moves the cursor past the unread value, so that it is not taken for the next option.
    cursor.Take();
  }
  if (!value) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.RecordKind = static_cast<uint8_t>(*kind);
  context.Values.RecordAddress = *address;
  context.Values.RecordValue = static_cast<uint16_t>(*value);
  return 0;
}

uint32_t OnWriteSwDef(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  std::optional<uint32_t> address = TakeHex(cursor, kHex16);
  // Decoding goes to a local array of the exact size, so RecordData changes only when the address
  // is valid and exactly two bytes were given.
  std::array<uint8_t, kSwDefDataBytes> data{};
  std::optional<size_t> length = address ? TakeHexBytes(cursor, data) : std::nullopt;
  if (!length || *length != data.size()) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.RecordAddress = *address;
  std::copy(data.begin(), data.end(), context.Values.RecordData.begin());
  context.Values.RecordDataLength = static_cast<uint8_t>(data.size());
  return 0;
}

uint32_t OnWriteDashOcp(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // The full 32-bit address is accepted here, unlike in OnWriteBytes.
  return TakeAddressAndData(context, cursor, kHex32);
}

uint32_t OnMakeIso(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // The request keeps a pointer to the argument text, so the argument vector must stay alive as
  // long as the name is used.
  context.Values.ImageBaseName = cursor.Take();
  // The conversion gives both arms of the conditional the type uint32_t.
  return context.Values.ImageBaseName != nullptr ? 0u : uint32_t{E_PG_FORMAT_MISMATCH};
}

uint32_t OnCompareCfg(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // This name sits in the request itself, not in Values, and it too points into the argument
  // vector.
  context.CompareCfgName = cursor.Take();
  return context.CompareCfgName != nullptr ? 0u : uint32_t{E_PG_FORMAT_MISMATCH};
}

uint32_t OnPool(IoRequest& context, ArgCursor& cursor, const OptionRow&) {
  const char* connection = cursor.Take();
  // A text that is too long is refused, not cut. A length equal to the buffer size already fails,
  // because the terminator needs a place.
  if (connection == nullptr || std::strlen(connection) >= context.PoolConnection.size()) {
    return E_PG_FORMAT_MISMATCH;
  }
  // Fills with zeros up to size() - 1, so a shorter second text leaves nothing of a longer first
  // one. The last element is not written here and must already be zero for a text of full length
  // to be terminated.
  std::strncpy(context.PoolConnection.data(), connection, context.PoolConnection.size() - 1);
  context.PoolOptionGiven = 1;
  return 0;
}

uint32_t OnFlashFile(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  // Flash options claim FlashCommand and leave Command alone, so an earlier main command does not
  // make this one fail.
  if (uint32_t result = ClaimFlashCommand(context, row.flashCode); result != 0) {
    return result;
  }
  context.Flash.FlashFileName = cursor.Take();
  return context.Flash.FlashFileName != nullptr ? 0u : uint32_t{E_PG_FORMAT_MISMATCH};
}

uint32_t OnFlashSector(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimFlashCommand(context, row.flashCode); result != 0) {
    return result;
  }
  // Only the number format is checked here; no limit is applied to the sector. OnFlashSectorFile
  // relies on this handler taking just one entry.
  std::optional<uint32_t> sector = TakeDecimal(cursor);
  if (!sector) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Flash.FlashSectorNumber = *sector;
  return 0;
}

uint32_t OnFlashBlock(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimFlashCommand(context, row.flashCode); result != 0) {
    return result;
  }
  // As with the sector, the block number is stored without a range check.
  std::optional<uint32_t> block = TakeDecimal(cursor);
  if (!block) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Flash.FlashBlockNumber = *block;
  return 0;
}

uint32_t OnFlashSectorFile(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  // Claims the sub-command and takes the sector number, so on the command line the number comes
  // before the file name.
  if (uint32_t result = OnFlashSector(context, cursor, row); result != 0) {
    return result;
  }
  context.Flash.FlashFileName = cursor.Take();
  return context.Flash.FlashFileName != nullptr ? 0u : uint32_t{E_PG_FORMAT_MISMATCH};
}

uint32_t OnFlashBlockFile(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  // The block number comes first for the same reason; if it is malformed, the file name is not
  // taken.
  if (uint32_t result = OnFlashBlock(context, cursor, row); result != 0) {
    return result;
  }
  context.Flash.FlashFileName = cursor.Take();
  return context.Flash.FlashFileName != nullptr ? 0u : uint32_t{E_PG_FORMAT_MISMATCH};
}

uint32_t OnFlashSize(IoRequest& context, ArgCursor& cursor, const OptionRow&) {
  std::optional<uint32_t> sizeKB = TakeDecimal(cursor);
  if (!sizeKB) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Flash.FlashSizeKB = *sizeKB;
  // Marks the size as given, which makes the EFUSE and EEPROM checks refuse the request.
  context.Flash.FlashSizeGiven = 1;
  // A size below the minimum also drops the flash sub-command claimed so far. Size and mark are
  // already stored at this point, so they do not show that the size was accepted.
  if (*sizeKB < kFlashMinSizeKB) {
    context.FlashCommand = CMD_NONE;
    return E_PG_FORMAT_MISMATCH;
  }
  return 0;
}

uint32_t OnEepromSize(IoRequest& context, ArgCursor& cursor, const OptionRow&) {
  std::optional<uint32_t> size = TakeHex(cursor, kHex32);
  // The size is kept as int32_t, so 7FFFFFFF is the largest one accepted; 80000000 would become
  // negative.
  if (!size || *size > static_cast<uint32_t>(INT32_MAX)) {
    return E_PG_FORMAT_MISMATCH;
  }
  // Replaces a type chosen by an earlier option, just as a later type option replaces this one.
  // EepromTypeGiven is set in both cases.
  context.Eeprom.EepromType = EEPROM_SIZE_GIVEN;
  context.Eeprom.EepromGivenSize = static_cast<int32_t>(*size);
  context.Eeprom.EepromTypeGiven = 1;
  return 0;
}

uint32_t OnNodeId(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  // Tests both command fields itself and does not claim them, so a refused option leaves the
  // request unchanged. The count is part of the test, which means Take() below finds an entry.
  if (context.Command != CMD_NONE || context.FlashCommand != CMD_NONE || cursor.Remaining() < 1) {
    return E_PG_ACTION_CONFLICT;
  }
  char* text = cursor.Take();
  HexToUpper(text);
  std::optional<std::array<uint8_t, 6>> mac = MacTextToBytes(text);
  if (!mac) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Command = row.code;
  context.FlashCommand = row.flashCode;
  context.Values.NodeId = *mac;
  return 0;
}

uint32_t OnVidPid(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (context.Command != CMD_NONE || context.FlashCommand != CMD_NONE || cursor.Remaining() < 2) {
    return E_PG_ACTION_CONFLICT;
  }
  const char* vid = cursor.Take();
  const char* pid = cursor.Take();
  // Both texts are checked before either is stored, so a good first ID with a bad second one
  // changes nothing. A malformed ID gives E_PG_ACTION_CONFLICT here, not E_PG_FORMAT_MISMATCH.
  if (!IsIdText(vid) || !IsIdText(pid)) {
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = row.code;
  context.FlashCommand = row.flashCode;
  CopyText(context.Values.VidText, vid);
  CopyText(context.Values.PidText, pid);
  return 0;
}

uint32_t OnBcdDevice(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  // FlashCommand is neither tested nor set, unlike in OnVidPid, so a flash sub-command given
  // earlier stays in place.
  if (context.Command != CMD_NONE || cursor.Remaining() < 1) {
    return E_PG_ACTION_CONFLICT;
  }
  // Four hex digits, as for /vidpid: anything else would burn a wrong bcdDevice.
  const char* bcd = cursor.Take();
  if (!IsIdText(bcd)) {
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = row.code;
  CopyText(context.Values.BcdText, bcd);
  return 0;
}

uint32_t OnProductString(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (context.Command != CMD_NONE || context.FlashCommand != CMD_NONE || cursor.Remaining() < 1) {
    return E_PG_ACTION_CONFLICT;
  }
  const char* text = cursor.Take();
  // A text of 28 characters passes and one of 29 is refused with E_PG_ACTION_CONFLICT before any
  // field is written.
  if (!IsProductText(text)) {
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = row.code;
  context.FlashCommand = row.flashCode;
  CopyText(context.Values.ProductText, text);
  return 0;
}

// The value is given when a second entry follows that is not an option.
uint32_t OnClearPara(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  if (uint32_t result = ClaimCommand(context, row.code); result != 0) {
    return result;
  }
  // Has to look before the mask is taken, while index 1 still means the entry behind it. For `F0
  // 12` it finds `12`, so a value is given; for `F0 /all` the slash marks the next option, and at
  // the end of the line the result is null.
  const char* second = cursor.Peek(1);
  bool valueGiven = second != nullptr && second[0] != '/';
  std::optional<uint32_t> mask = TakeHex(cursor, kHex32);
  if (!mask) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.ClrParaMask = *mask;
  if (!valueGiven) {
    // Tells a missing value from a given value of 0; ClrParaValue is left alone in this case.
    context.Values.ClrParaSingleArg = 1;
    return 0;
  }
  std::optional<uint32_t> value = TakeHex(cursor, kHex16);
  if (!value) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.Values.ClrParaValue = static_cast<uint16_t>(*value);
  return 0;
}

uint32_t OnDbgMsg(IoRequest& context, ArgCursor& cursor, const OptionRow&) {
  std::optional<uint32_t> mask = TakeHex(cursor, kHex32);
  if (!mask) {
    return E_PG_FORMAT_MISMATCH;
  }
  context.DbgMsgValue = *mask;
  // Lets a mask of 0 count as given. No command is claimed, so the option can stand beside any
  // command.
  context.DbgMsgGiven = 1;
  return 0;
}

// Bit 31 asks for the bits to be cleared instead of set.
uint32_t OnLanCfg(IoRequest& context, ArgCursor& cursor, const OptionRow&) {
  constexpr uint32_t kClearBit = 0x80000000u;
  // A missing entry is a conflict here, while a malformed one is a format mismatch.
  if (cursor.Remaining() < 1) {
    return E_PG_ACTION_CONFLICT;
  }
  std::optional<uint32_t> value = TakeHex(cursor, kHex32);
  if (!value) {
    return E_PG_FORMAT_MISMATCH;
  }
  // The entry `80000010` sets LanCfgClear and leaves 0x10 as the value.
  if ((*value & kClearBit) != 0) {
    context.Flags.LanCfgClear = 1;
    *value &= ~kClearBit;
  }
  context.Values.LanCfgValue = *value;
  // Tested after bit 31 is removed, so `80000000` is refused just like `0`. LanCfgGiven is then
  // not set, though LanCfgClear may be.
  if (*value == 0) {
    Report(&context, DBG_ALWAYS, kColorRed,
           "For cmd /LanCfg, Please Assign a Value And This Value Should Greater than 0\n");
    return E_PG_FORMAT_MISMATCH;
  }
  context.Flags.LanCfgGiven = 1;
  return 0;
}
