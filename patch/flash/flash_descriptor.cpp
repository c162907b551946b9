/*
 * Encodes flash commands into a buffer the caller owns. An erase or page program starts with a
 * write-enable group, followed by the command's own group; count bytes keep their plain value
 * while opcode, address and data bytes are reversed. No span length is checked here, so the caller
 * must size the buffer first.
 */
#include "patch/flash/flash_descriptor.h"

#include "patch/flash/spi_opcodes.h"

namespace {

// The first group of every descriptor: one byte, write enable.
void PutWriteEnable(std::span<uint8_t> out) {
  out[0] = 0x01;
  out[1] = BitReverse(kSpiWriteEnable);
}

void PutAddress(uint32_t address, std::span<uint8_t> out) {
  out[0] = BitReverse(static_cast<uint8_t>(address >> 16));
  out[1] = BitReverse(static_cast<uint8_t>(address >> 8));
  out[2] = BitReverse(static_cast<uint8_t>(address));
}

}  // namespace

uint8_t BitReverse(uint8_t value) {
  uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // The lowest bit is taken first and ends up highest: 0x06 becomes 0x60.
    reversed = static_cast<uint8_t>(reversed << 1 | ((value >> bit) & 1));
  }
  return reversed;
}

void BuildEraseDescriptor(uint8_t opcode, uint32_t address, std::span<uint8_t> out) {
  PutWriteEnable(out);
  out[2] = 0x04;  // opcode and three address bytes
  out[3] = BitReverse(opcode);
  PutAddress(address, out.subspan(4));
  for (size_t i = 7; i < kEraseDescriptorBytes; ++i) {
    out[i] = 0;
  }
}

void BuildChipEraseDescriptor(uint8_t opcode, std::span<uint8_t> out) {
  PutWriteEnable(out);
  out[2] = 0x01;
  out[3] = BitReverse(opcode);
  for (size_t i = 4; i < kChipEraseDescriptorBytes; ++i) {
    out[i] = 0;
  }
}

size_t PageDescriptorBytes(size_t n) {
  return n % 2 == 0 ? n + 8 : n + 7;
}

size_t BuildPageDescriptor(uint32_t address, std::span<const uint8_t> data,
                           std::span<uint8_t> out) {
  const size_t n = data.size();
  PutWriteEnable(out);
  // 256 bytes store 255, the largest count that fits; an empty span would also wrap to 255, so at
  // least one byte is required.
  out[2] = static_cast<uint8_t>(n - 1);
  out[3] = BitReverse(kSpiPageProgram);
  PutAddress(address, out.subspan(4));
  for (size_t i = 0; i < n; ++i) {
    out[7 + i] = BitReverse(data[i]);
  }
  if (n % 2 == 0) {
    out[7 + n] = 0xFF;
  }
  return PageDescriptorBytes(n);
}

size_t BatchHandoverBytes(size_t collected) {
  // A 264-byte page becomes 266 with its terminator, then 268.
  return (collected + 2 + 3) / 4 * 4;
}
