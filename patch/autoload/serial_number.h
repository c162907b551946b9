// Serial numbers as items hold them: six characters (hex digits) in the layout of the chip's
// serial-number format (HwSuppSnVer), and the next serial number of a production run.
#ifndef PATCH_AUTOLOAD_SERIAL_NUMBER_H
#define PATCH_AUTOLOAD_SERIAL_NUMBER_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "patch/base/config_item.h"

using SerialChars = std::array<char, 6>;

// Item data of a serial number: format 1 c1 00 c2 00 ... (12 bytes); 2 FF 0E 03 c1..c6
// (9 bytes); 3 and up FF 14 03 x1 x2 x3 c1..c6 (12 bytes) with x1-x3 '0' until the bcdDevice
// prefix is set. None for format 0.
std::optional<std::array<uint8_t, 12>> SerialNumberData(const SerialChars& chars,
                                                        uint8_t hwSuppSnVer, uint8_t& length);

// Length of a serial-number item of the format (0 for format 0).
uint8_t SerialNumberDataLength(uint8_t hwSuppSnVer);

// The six characters of a serial-number item of the format.
SerialChars SerialNumberCharsOf(const ConfigItem& item, uint8_t hwSuppSnVer);

// Sets x1-x3 of a format-3 serial number: the first three characters of the bcdDevice
// written as hex text, each byte low nibble first ("401" for 0x3104).
void SetSerialNumberPrefix(ConfigItem& item, uint16_t bcdDevice);

// The six characters plus one, as a six-digit hex number (FFFFFF is followed by 000000).
SerialChars NextSerialNumber(const SerialChars& chars);

// Whether content holds the whole serial-number item: a format-3 one counts only when all
// twelve of its bytes were found; the other formats whenever the item is present.
bool SerialNumberHeldWhole(const ConfigItem& item, uint8_t hwSuppSnVer);

// True when all six are hex digits (either case).
bool SerialCharsAreHex(const SerialChars& chars);

// The data check of a serial-number item before it is written and when it is shown. Format 0:
// always good. 1: 12 bytes, hex digit characters (0-9, A-F) at even positions and 0x00 at odd
// ones. 2 and up: FF, 14 (format 2) or 20, 03, then hex digit characters up to 9 (format 2)
// or 12 bytes in all.
bool SerialNumberDataGood(uint8_t hwSuppSnVer, std::span<const uint8_t> data);

#endif  // PATCH_AUTOLOAD_SERIAL_NUMBER_H
