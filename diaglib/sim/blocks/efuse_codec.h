// The byte-access eFuse moves a 16-bit word as a 17-bit field: one marker bit is inserted at a
// position that depends on the word address. In the command register the field's bit 16 travels
// in bit 23, because bits 22-16 hold the word address.
#ifndef KVSIM_BLOCKS_EFUSE_CODEC_H
#define KVSIM_BLOCKS_EFUSE_CODEC_H

#include <cstdint>

namespace kvsim::efuse_codec {

// Position 0..16 of the marker bit for a word address.
unsigned MarkerPosition(unsigned word_address);

uint32_t InsertMarker(uint16_t word, unsigned position, bool marker);
uint16_t RemoveMarker(uint32_t field, unsigned position);
bool MarkerOf(uint32_t field, unsigned position);

// Register layout: word address in bits 22-16, field bits 15-0 in place and bit 16 in bit 23.
uint32_t Pack(unsigned word_address, uint32_t field);
uint32_t FieldOf(uint32_t reg);
unsigned WordAddressOf(uint32_t reg);

}  // namespace kvsim::efuse_codec

#endif  // KVSIM_BLOCKS_EFUSE_CODEC_H
