// Programming of a part that takes one byte per page-program command (0x02) and programs longer
// runs by auto-address-increment word programming (0xAD ... 0x04); a plain page program would
// leave all but the first byte of each page unwritten.
#ifndef PATCH_FLASH_FLASH_BYTE_PROGRAM_H
#define PATCH_FLASH_FLASH_BYTE_PROGRAM_H

#include <cstdint>
#include <span>

#include "patch/run/io_request.h"

// True when the identified part programs single bytes only.
bool FlashProgramsSingleBytes(const FlashTable& flash);

// Sends the program commands for `data` (at most a page, from `address` inside one page) on
// such a part, inside a write sequence of FlashWritePage: the controller is on, and the end of
// the sequence waits for the hardware mode's command buffers. 0, or the code of the failing
// step.
uint32_t ProgramSingleBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                            std::span<const uint8_t> data);

#endif  // PATCH_FLASH_FLASH_BYTE_PROGRAM_H
