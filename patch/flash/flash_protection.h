// Parts that power up write-protected ignore erase and program until the protection is cleared,
// and say nothing about it: the command would look done. Before an erase or a program of such a
// part the tool reads its status and, when protection bits are set, clears them the way the part
// wants it; a protection that stays set fails the command.
#ifndef PATCH_FLASH_FLASH_PROTECTION_H
#define PATCH_FLASH_FLASH_PROTECTION_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 when the identified part may be erased or programmed (at once for a part that powers up
// open: no register is touched then). Otherwise `failure`: after "#%d Flash write protection
// cannot be cleared !!!", after "#%d Flash stays busy !!!" when the part never gets ready for
// the status write, or with FlashHwError set when the adapter is lost. Works by bit-bang, as
// identification does, in every transport mode.
uint32_t FlashClearProtection(IoRequest* context, Adapter* adapter, uint32_t failure);

#endif  // PATCH_FLASH_FLASH_PROTECTION_H
