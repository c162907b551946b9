// Waiting for an eFuse command: its busy bit is read back to back until the chip clears it,
// at most kEfusePollReads times.
#ifndef PATCH_EFUSE_EFUSE_POLL_H
#define PATCH_EFUSE_EFUSE_POLL_H

#include <cstdint>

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

// Marks the eFuse access lost when a failure met a lost adapter, and drops the content shadow
// on any failure; returns `code`.
uint32_t EfuseFailure(IoRequest* context, uint32_t code);

#endif  // PATCH_EFUSE_EFUSE_POLL_H
