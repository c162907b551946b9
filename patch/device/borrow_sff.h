// Borrowing the serial-flash interface from the controller's firmware before the tool drives
// the flash itself. The waits for the firmware to let go end after their count of polls
// whether or not it did: the flash commands that follow find out.
#ifndef PATCH_DEVICE_BORROW_SFF_H
#define PATCH_DEVICE_BORROW_SFF_H

#include <cstdint>

#include "patch/base/io_request.h"

// Polls of the "interface free" bit (PLA 0xE84E bit 9), this far apart.
inline constexpr uint32_t kFlashFreePolls = 1000;
inline constexpr uint32_t kFlashFreePollMs = 1;

// BeforeBSFF (with the chip's waveform engine on chips of flash version 2 and up), then
// BorrowSFF. Nothing on the 3480. Always 0.
uint32_t KV_ISRAM_PatchPGFlash(IoRequest* context, Adapter* adapter);

// Quiets the MAC and asks the firmware to let go of the flash interface.
void BeforeBSFF(IoRequest* context, Adapter* adapter);

// Takes the flash interface over and clears the firmware's flash command registers.
void BorrowSFF(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_BORROW_SFF_H
