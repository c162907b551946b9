#include "diaglib/sim/catalog/flash_interface.h"

#include <array>

namespace kvsim {
namespace {

// clang-format off
constexpr std::array<FlashInterface, 12> kInterfaces{{
  // ic gen extra  buffer A  buffer B  read base
  {3,  1,  false,  0x6000,   0x7000,   0xC800},
  {4,  1,  false,  0x6000,   0x7000,   0xC800},
  {5,  1,  false,  0x6000,   0x7000,   0xC800},
  {6,  1,  false,  0x6000,   0x7000,   0xC000},
  {7,  1,  false,  0x6000,   0x7000,   0xC000},
  {8,  1,  false,  0x6000,   0x7000,   0xC000},
  {9,  2,  false,  0x6000,   0x7000,   0xC000},
  {10, 3,  true,   0x6000,   0x7000,   0xC000},
  {11, 3,  true,   0x6000,   0x7000,   0xC000},
  // The DASH chip's firmware serves both command buffers from one window at the bottom of the
  // PLA space and its read buffer from the bottom of the USB space.
  {12, 0,  false,  0x0000,   0x0000,   0x0000},
  {13, 4,  true,   0x2000,   0x3000,   0xC000},
  {14, 4,  true,   0x2000,   0x3000,   0xC000},
}};
// clang-format on

}  // namespace

std::span<const FlashInterface> FlashInterfaces() {
  return kInterfaces;
}

const FlashInterface* FindFlashInterface(int ic_code) {
  for (const FlashInterface& fi : kInterfaces) {
    if (fi.ic_code == ic_code) {
      return &fi;
    }
  }
  return nullptr;
}

uint16_t CommandFlagA(const FlashInterface& fi) {
  return fi.generation >= 3 ? 0xD380 : 0xD390;
}

uint8_t CommandMode(const FlashInterface& fi) {
  return fi.generation < 2 ? 2 : 3;
}

}  // namespace kvsim
