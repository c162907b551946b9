// How a chip reloads its content at the end of programming: a software autoload, a software
// reset, a USB hard reset or a driver-level restart of the adapter. The resets and the restart
// close the adapter; it must be found and opened again before further use.
#ifndef PATCH_HOST_CHIP_RESET_H
#define PATCH_HOST_CHIP_RESET_H

#include <cstdint>

#include "patch/base/io_request.h"

// SWAutoload's result when the chip does not finish the autoload.
inline constexpr uint32_t kSwAutoloadFailed = 160;
// The autoload bit is read this many times at most, this far apart.
inline constexpr uint32_t kAutoloadPolls = 50;
inline constexpr uint32_t kAutoloadPollMs = 100;

// What AutoloadResetAdapter does for the run's target, command and options.
enum class ResetAction : uint8_t {
  kNone = 0,
  kRestart = 1,           // ResetKvnAdapter: the driver stops and starts the device
  kSwReset = 2,           // /swrc
  kHardReset = 3,         // /hdrst
  kPostEraseRestart = 4,  // the node-ID reload after an EEPROM erase, then the restart
};
ResetAction ChooseResetAction(const IoRequest* context);

// Ends programming with the reset the run asks for. Returns 0, or the result of CloseAdapter,
// of the reset or of the restart. With AutoloadResetEnabled clear it only closes the adapter.
uint32_t AutoloadResetAdapter(IoRequest* context, Adapter* adapter);

// Has the chip (IC codes 10, 11, 13, 14) replay its stored content now, then puts the bcdDevice
// the driver knows back when the new content changed it. 0, or 160 when the chip does not
// finish. Only when AutoloadResetEnabled.
uint32_t SWAutoload(IoRequest* context, Adapter* adapter);

// Sets the chip's software reset bit, then closes the adapter; CloseAdapter's result.
uint32_t SWReset(IoRequest* context, Adapter* adapter);

// Asks the driver for a USB hard reset, then closes the adapter; CloseAdapter's result.
uint32_t UsbHardReset(IoRequest* context, Adapter* adapter);

#endif  // PATCH_HOST_CHIP_RESET_H
