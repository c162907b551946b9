// The mailbox through which a USB-side record reaches a PLA register: one double word of
// data, its aligned address and a control word with the byte enables.
#ifndef PATCH_DEVICE_PLA_MAILBOX_H
#define PATCH_DEVICE_PLA_MAILBOX_H

#include <array>
#include <cstdint>

#include "patch/base/io_request.h"

struct PlaMailbox {
  std::array<uint8_t, 4> Data;
  uint16_t Address;
  uint16_t Control;  // byte enables in bits 0-3, bit 7 = valid
};
static_assert(sizeof(PlaMailbox) == 8);

inline constexpr uint16_t kPlaMailboxValid = 0x80;

// Places `length` bytes of `data` for `address` in `mailbox`. The data must stay inside one
// double word; otherwise (or without a mailbox) it reports and returns 0. Returns 1.
uint32_t FillPlaAccessUsbMailBox(const IoRequest* context, const Adapter* adapter,
                                 PlaMailbox* mailbox, uint16_t address, const uint8_t* data,
                                 uint32_t length, uint8_t byteEnables);

#endif  // PATCH_DEVICE_PLA_MAILBOX_H
