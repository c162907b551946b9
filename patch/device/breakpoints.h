// The breakpoint registers that send the controller's firmware into the loaded patch code: set
// after a patch is loaded, cleared before a patch is loaded and when programming ends. Each
// operation returns 0, or 255 after a failed transfer (the adapter check has then run and set
// DeviceLost when the chip is gone).
#ifndef PATCH_DEVICE_BREAKPOINTS_H
#define PATCH_DEVICE_BREAKPOINTS_H

#include <cstdint>

#include "patch/base/io_request.h"

inline constexpr uint32_t kPatchCodeFailed = 255;

// Before the breakpoints of IC codes 7 and 8 are cleared, the MCU must be idle: USB 0xE404
// bit 0 is read this many times at most, this far apart.
inline constexpr uint32_t kMcuIdlePolls = 20;
inline constexpr uint32_t kMcuIdlePollMs = 10;
// The firmware leaves a breakpoint handler in this time once its addresses are cleared.
inline constexpr uint32_t kBreakpointSettleMs = 3;

// Clears every breakpoint register of the chip (none on IC codes outside 3-14 and on 12).
uint32_t KV_ISRAM_DisableBP(IoRequest* context, Adapter* adapter);

// Sets the breakpoints of the loaded patch code: the USB ones, then the PLA ones.
uint32_t KV_ISRAM_ConfigBP(IoRequest* context, Adapter* adapter);
uint32_t KV_USB_ISRAM_ConfigBP(IoRequest* context, Adapter* adapter);
// The PLA breakpoints; they are enabled only for a flash target programmed by the chip's
// waveform engine.
uint32_t KV_PLA_ISRAM_ConfigBP(IoRequest* context, Adapter* adapter);
uint32_t KV_PLA_ISRAM_EnableBP(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_BREAKPOINTS_H
