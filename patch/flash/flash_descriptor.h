// Command descriptors of the hardware command mode: groups of a count byte followed by
// command bytes, every command byte sent bit-reversed (the controller shifts them out least
// significant bit first).
#ifndef PATCH_FLASH_FLASH_DESCRIPTOR_H
#define PATCH_FLASH_FLASH_DESCRIPTOR_H

#include <cstddef>
#include <cstdint>
#include <span>

// The largest descriptor (or batch of them) one command buffer takes.
inline constexpr size_t kMaxDescriptorBytes = 4096;
inline constexpr size_t kEraseDescriptorBytes = 12;
inline constexpr size_t kChipEraseDescriptorBytes = 8;
// A full 256-byte page.
inline constexpr size_t kFullPageDescriptorBytes = 264;

uint8_t BitReverse(uint8_t value);

// Sector or block erase (opcode 0x20 or 0xD8) at `address`: write enable, then the erase.
// Writes kEraseDescriptorBytes into `out`.
void BuildEraseDescriptor(uint8_t opcode, uint32_t address, std::span<uint8_t> out);

// Chip erase (0x60 or 0xC7). Writes kChipEraseDescriptorBytes into `out`.
void BuildChipEraseDescriptor(uint8_t opcode, std::span<uint8_t> out);

// The descriptor length of a page program of `n` bytes (1 to 256): n + 7, or n + 8 when n is
// even (one filler byte keeps the descriptor even).
size_t PageDescriptorBytes(size_t n);

// Page program of `data` (1 to 256 bytes) at `address`: write enable, then 0x02, the address
// and the data. Writes PageDescriptorBytes(data.size()) bytes into `out`; returns that length.
size_t BuildPageDescriptor(uint32_t address, std::span<const uint8_t> data, std::span<uint8_t> out);

// The length a batch of `collected` descriptor bytes is handed over with: two zero bytes end
// it, rounded up to whole double words.
size_t BatchHandoverBytes(size_t collected);

#endif  // PATCH_FLASH_FLASH_DESCRIPTOR_H
