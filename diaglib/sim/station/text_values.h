// Values as stations and SPECs write them: numbers in decimal or 0x hexadecimal, MAC
// addresses as 12 hex digits, fault directions and spaces by name.
#ifndef KVSIM_STATION_TEXT_VALUES_H
#define KVSIM_STATION_TEXT_VALUES_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

bool ParseNumber(std::string_view text, uint64_t* value);  // "12", "0x1F"
bool ParseHex(std::string_view text, uint64_t* value);     // "1F", "0x1F"
bool ParseMac(std::string_view text, std::array<uint8_t, 6>* mac);
std::string TextPosition(std::string_view text, size_t offset);  // "line L, column C"
std::string MacText(const std::array<uint8_t, 6>& mac);          // "02CB5E000001"

const char* DirectionName(TransferDirection direction);
bool ParseDirection(std::string_view text, TransferDirection* direction);
// eFuse commands of a busy fault: "read" (kRead), "program" (kWrite) or "any".
const char* EfuseCommandName(TransferDirection command);
bool ParseEfuseCommand(std::string_view text, TransferDirection* command);
const char* SpaceName(Space space);
bool ParseSpace(std::string_view text, std::optional<Space>* space);  // "usb", "pla", "any"

}  // namespace kvsim

#endif  // KVSIM_STATION_TEXT_VALUES_H
