/*
 * Converts between six serial-number characters and the stored data of each serial-number format,
 * and checks, counts up and prefixes such numbers. Version 0 has no serial number, version 1
 * stores each character as two bytes, version 2 puts a three-byte header in front, and other
 * versions add three prefix characters after that header. Building, reading back and checking use
 * the same offsets, so a change to one format has to be made in all three.
 */
#include "patch/autoload/serial_number.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Where the six characters lie in each format's data.
constexpr size_t kFormat2First = 3;
// Three header bytes and three prefix characters come first, so the six characters end exactly at
// byte 12.
constexpr size_t kFormat3First = 6;
constexpr size_t kFormat3Prefix = 3;

}  // namespace

uint8_t SerialNumberDataLength(uint8_t hwSuppSnVer) {
  switch (hwSuppSnVer) {
    case 0:
      return 0;
    case 2:
      return 9;
    default:
      return 12;
  }
}

std::optional<std::array<uint8_t, 12>> SerialNumberData(const SerialChars& chars,
                                                        uint8_t hwSuppSnVer, uint8_t& length) {
  std::array<uint8_t, 12> data{};
  // Set before the early return, so `length` is 0 when nothing is returned. For version 2 only the
  // first nine of the twelve array bytes count.
  length = SerialNumberDataLength(hwSuppSnVer);
  if (hwSuppSnVer == 0) {
    return std::nullopt;
  }
  if (hwSuppSnVer == 1) {
    for (size_t i = 0; i < chars.size(); ++i) {
      // The odd bytes keep the zero from the initialisation, so "A1" is stored as 41 00 31 00.
      data[2 * i] = static_cast<uint8_t>(chars[i]);
    }
    return data;
  }
  const bool format2 = hwSuppSnVer == 2;
  data[0] = 0xFF;
  // The length of a USB string descriptor: two header bytes plus two per character, so 2 + 6 * 2 =
  // 14 or, with the prefix, 2 + 9 * 2 = 20.
  data[1] = static_cast<uint8_t>(format2 ? 0x0E : 0x14);
  data[2] = 0x03;
  const size_t first = format2 ? kFormat2First : kFormat3First;
  if (!format2) {
    data[3] = data[4] = data[5] = '0';
  }
  for (size_t i = 0; i < chars.size(); ++i) {
    data[first + i] = static_cast<uint8_t>(chars[i]);
  }
  return data;
}

// Reads the characters from where SerialNumberData puts them, without looking at `Valid`;
// SerialNumberHeldWhole answers whether the item is complete.
SerialChars SerialNumberCharsOf(const ConfigItem& item, uint8_t hwSuppSnVer) {
  SerialChars chars{};
  for (size_t i = 0; i < chars.size(); ++i) {
    size_t at = hwSuppSnVer == 1 ? 2 * i : (hwSuppSnVer == 2 ? kFormat2First : kFormat3First) + i;
    chars[i] = static_cast<char>(item.Data[at]);
  }
  return chars;
}

bool SerialNumberHeldWhole(const ConfigItem& item, uint8_t hwSuppSnVer) {
  constexpr size_t kFormat3Bytes = 12;
  if (item.Valid == 0) {
    return false;
  }
  // From version 3 on, each of the twelve bytes must have been seen; for lower versions `Valid`
  // alone decides.
  return hwSuppSnVer < 3 ||
         std::all_of(item.ByteFlags.begin(), item.ByteFlags.begin() + kFormat3Bytes,
                     [](uint32_t seen) { return seen != 0; });
}

// Writes the three lowest hex digits with the lowest first and drops the top one: 0x1234 gives
// "432".
void SetSerialNumberPrefix(ConfigItem& item, uint16_t bcdDevice) {
  const uint8_t low = static_cast<uint8_t>(bcdDevice);
  const uint8_t high = static_cast<uint8_t>(bcdDevice >> 8);
  item.Data[kFormat3Prefix] = static_cast<uint8_t>(kHexDigits[low & 0x0F]);
  item.Data[kFormat3Prefix + 1] = static_cast<uint8_t>(kHexDigits[low >> 4]);
  item.Data[kFormat3Prefix + 2] = static_cast<uint8_t>(kHexDigits[high & 0x0F]);
}

// Counts up like a hexadecimal odometer from the last character: "00A9FF" becomes "00AA00", and
// "FFFFFF" wraps to "000000". Changed digits come out in upper case, untouched ones keep their
// case. Input must be hex digits, which SerialCharsAreHex can check beforehand.
SerialChars NextSerialNumber(const SerialChars& chars) {
  SerialChars next = chars;
  for (size_t i = next.size(); i-- > 0;) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(next[i])));
    if (c == 'F') {
      next[i] = '0';
      continue;
    }
    // 'A' does not follow '9' in the character set, so this step needs its own case.
    next[i] = c == '9' ? 'A' : static_cast<char>(c + 1);
    break;
  }
  return next;
}

bool SerialCharsAreHex(const SerialChars& chars) {
  for (char c : chars) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
  }
  return true;
}

namespace {

// Accepts upper case only, unlike SerialCharsAreHex, which also takes 'a' to 'f'.
bool HexDigitCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool SerialNumberDataGood(uint8_t hwSuppSnVer, std::span<const uint8_t> data) {
  if (hwSuppSnVer == 0) {
    return true;
  }
  // Comes before the header check, which reads the first three bytes.
  if (data.size() != SerialNumberDataLength(hwSuppSnVer)) {
    return false;
  }
  if (hwSuppSnVer == 1) {
    for (size_t i = 0; i < data.size(); ++i) {
      // Even positions hold the character, odd ones its zero high byte.
      if (i % 2 == 0 ? !HexDigitCharacter(data[i]) : data[i] != 0x00) {
        return false;
      }
    }
    return true;
  }
  const uint8_t descriptorLength = hwSuppSnVer == 2 ? 14 : 20;
  if (data[0] != 0xFF || data[1] != descriptorLength || data[2] != 0x03) {
    return false;
  }
  // Covers everything after the header, so the three prefix characters must be hex digits as well.
  return std::all_of(data.begin() + 3, data.end(), HexDigitCharacter);
}
