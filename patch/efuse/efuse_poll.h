// Waiting for an eFuse command: its busy bit is read back to back until the chip clears it,
// at most kEfusePollReads times.
#ifndef PATCH_EFUSE_EFUSE_POLL_H
#define PATCH_EFUSE_EFUSE_POLL_H

#include <cstdint>
#include <functional>

#include "patch/base/io_request.h"

// What a failed wait reports (a null text: nothing) and returns.
struct EfusePollFailure {
  const char* readFailed;
  const char* timedOut;
  uint32_t code;
};

// Reads `width` (at most 4) bytes of the PLA register at `address` while `busyBit` is set.
// 0 once it is clear; otherwise reports and returns `failure.code`, and the command counts as
// unsettled.
uint32_t WaitEfuseCommand(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                          uint32_t busyBit, const EfusePollFailure& failure);

// After a command transfer that reported failure: the command may still have reached the chip
// with only its status lost, and a command written while it runs would be ignored. Waits
// (silently) for its busy bit to clear before anything else is sent.
void SettleEfuseCommand(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                        uint32_t busyBit);

// Before a command: when an earlier one was left unsettled, waits for the busy bits
// `busyBits` to clear. 0 when the controller is idle; `code` when it cannot be seen idle.
uint32_t EfuseCommandIdle(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                          uint32_t busyBits, uint32_t code);

// One command of a controller, byte or DWORD: where it is written and how it fails.
struct EfuseCommandStep {
  uint16_t address;   // the command register (PLA)
  uint16_t width;     // 4: written as a DWORD, 2: as a word
  uint32_t busyBits;  // the controller's read and program bits
  uint32_t startBit;  // this command's bit, set until it completes
  uint32_t command;   // the value written
  uint32_t code;      // what a failure of the command returns
  const EfusePollFailure& wait;
};

// A command from start to end: the controller seen idle, `before` (when given; a non-zero
// result stops the command), the command written, its completion waited for. A failed write
// calls `writeFailed` to report it and lets the command settle.
uint32_t RunEfuseCommand(IoRequest* context, Adapter* adapter, const EfuseCommandStep& step,
                         const std::function<void()>& writeFailed,
                         const std::function<uint32_t()>& before = {});

// Marks the eFuse access lost when a failure met a lost adapter, and drops the content shadow
// on any failure; returns `code`.
uint32_t EfuseFailure(IoRequest* context, uint32_t code);

#endif  // PATCH_EFUSE_EFUSE_POLL_H
