// Loading the patch code into the chip's instruction RAM before programming, with its
// breakpoints. Each operation returns 0, or 255 after a failed transfer (the adapter check has
// then run and set DeviceLost when the chip is gone) or without a transfer size to work with.
#ifndef PATCH_DEVICE_PATCH_CODE_H
#define PATCH_DEVICE_PATCH_CODE_H

#include <cstdint>

#include "patch/base/io_request.h"

// Clears the breakpoints; then, unless /npacode was given, loads the USB and the PLA patch and
// sets the breakpoints. Nothing on the 3480. New code is never loaded under breakpoints that
// could not be cleared.
uint32_t KV_ISRAM_SubmitPatchCode(IoRequest* context, Adapter* adapter);

// Write the chip's patch table (if it has one for that space) to 0xF800 on, in pieces of
// MaxRegSizeRW bytes.
uint32_t KV_PLA_ISRAM_SubmitPatchCode(IoRequest* context, Adapter* adapter);
uint32_t KV_USB_ISRAM_SubmitPatchCode(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_PATCH_CODE_H
