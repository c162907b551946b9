/*
 * Converts between a 16-bit word and its 17-bit field with the marker, and places that field in
 * the register. Field bit 16 goes to register bit 23, because bits 22..16 carry the word address.
 */
#include "diaglib/sim/blocks/efuse_codec.h"

namespace kvsim::efuse_codec {

// The result runs from 0 to 16: word 0x13 gives 16 - 3 = 13.
unsigned MarkerPosition(unsigned word_address) {
  const unsigned low = word_address & 0x0Fu;
  return (word_address & 0x10u) != 0 ? 16 - low : low;
}

// Bits from `position` up move one place: 0xA5FF at position 5 becomes 0x14BDF, or 0x14BFF with
// the marker.
uint32_t InsertMarker(uint16_t word, unsigned position, bool marker) {
  const uint32_t w = word;
  const uint32_t below = w & ((1u << position) - 1u);
  const uint32_t above = (w >> position) << (position + 1);
  return above | below | (marker ? 1u << position : 0u);
}

uint16_t RemoveMarker(uint32_t field, unsigned position) {
  const uint32_t below = field & ((1u << position) - 1u);
  const uint32_t above = (field >> (position + 1)) << position;
  return static_cast<uint16_t>(above | below);
}

bool MarkerOf(uint32_t field, unsigned position) {
  return ((field >> position) & 1u) != 0;
}

uint32_t Pack(unsigned word_address, uint32_t field) {
  return ((word_address & 0x7Fu) << 16) | (field & 0xFFFFu) | (((field >> 16) & 1u) << 23);
}

uint32_t FieldOf(uint32_t reg) {
  return (reg & 0xFFFFu) | (((reg >> 23) & 1u) << 16);
}

unsigned WordAddressOf(uint32_t reg) {
  return (reg >> 16) & 0x7Fu;
}

}  // namespace kvsim::efuse_codec
