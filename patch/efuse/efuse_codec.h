// The byte chips' eFuse word format: a 16-bit word travels as a 17-bit field with a marker
// bit inserted at a position that depends on the word address.
#ifndef PATCH_EFUSE_EFUSE_CODEC_H
#define PATCH_EFUSE_EFUSE_CODEC_H

#include <cstdint>

// Position of the marker bit of word address `wordAddress` (0..16).
uint32_t EfuseMarkerPosition(uint32_t wordAddress);

// The program command for register 0xDD00 that burns the 0 bits of `data` into word
// `wordAddress` (bit 16 of the field travels in bit 23, bit 30 requests programming).
uint32_t EFuseEncodeWord(uint32_t wordAddress, uint16_t data);

// The byte at `byteAddress` from the register value of a completed read of its word.
uint8_t EFuseDecodeWord(uint32_t registerValue, uint32_t byteAddress);

#endif  // PATCH_EFUSE_EFUSE_CODEC_H
