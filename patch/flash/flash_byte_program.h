// Programming of a part that takes one byte per page-program command (0x02) and programs longer
// runs by auto-address-increment word programming (0xAD ... 0x04); a plain page program would
// leave all but the first byte of each page unwritten.
#ifndef PATCH_FLASH_FLASH_BYTE_PROGRAM_H
#define PATCH_FLASH_FLASH_BYTE_PROGRAM_H

#include "patch/base/io_request.h"

// True when the identified part programs single bytes only.
bool FlashProgramsSingleBytes(const FlashTable& flash);

#endif  // PATCH_FLASH_FLASH_BYTE_PROGRAM_H
