/*
 * Drives single eFuse commands to their end by polling the command register. RunEfuseCommand
 * checks for idle, runs the caller's step, writes the command, then waits for its start bit or,
 * after a failed write, lets it settle. CommandUnsettled links one command to the next: a wait
 * that does not see the bit clear sets it, and EfuseCommandIdle polls again only while it is set.
 */
#include "patch/efuse/efuse_poll.h"

#include <algorithm>

#include "patch/base/print.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_registers.h"

namespace {

enum PollOutcome : uint8_t { POLL_DONE = 0, POLL_READ_FAILED = 1, POLL_TIMED_OUT = 2 };

PollOutcome Poll(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                 uint32_t busyBit) {
  // There is no delay between reads, so the limit is a count and not a time. A failed read ends
  // the poll at once and is not retried.
  for (uint32_t reads = 0; reads < kEfusePollReads; ++reads) {
    // Zeroed on each pass, so a 2-byte read leaves the upper half 0: bytes 0x34, 0x12 give
    // 0x00001234.
    uint8_t bytes[4] = {};
    if (ReadRegs(context, adapter, REG_PLA, address, bytes, width) == 0) {
      return POLL_READ_FAILED;
    }
    const uint32_t value =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    if ((value & busyBit) == 0) {
      return POLL_DONE;
    }
  }
  return POLL_TIMED_OUT;
}

}  // namespace

uint32_t WaitEfuseCommand(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                          uint32_t busyBit, const EfusePollFailure& failure) {
  const PollOutcome outcome =
      Poll(context, adapter, address, std::min<uint16_t>(width, 4), busyBit);
  // A failed read counts like a timeout here, since neither shows that the command has ended.
  context->Efuse.CommandUnsettled = outcome == POLL_DONE ? 0 : 1;
  if (outcome == POLL_DONE) {
    return 0;
  }
  const char* text = outcome == POLL_READ_FAILED ? failure.readFailed : failure.timedOut;
  if (text != nullptr) {
    Report(context, DBG_INFO, kColorRed, "%s", text);
  }
  return failure.code;
}

void SettleEfuseCommand(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                        uint32_t busyBit) {
  // A lost device is not polled; its command simply stays marked as unsettled.
  const bool settled =
      context->DeviceLost == 0 &&
      Poll(context, adapter, address, std::min<uint16_t>(width, 4), busyBit) == POLL_DONE;
  context->Efuse.CommandUnsettled = settled ? 0 : 1;
}

uint32_t EfuseCommandIdle(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t width,
                          uint32_t busyBits, uint32_t code) {
  if (context->Efuse.CommandUnsettled == 0) {
    return 0;
  }
  if (context->DeviceLost != 0 ||
      Poll(context, adapter, address, std::min<uint16_t>(width, 4), busyBits) != POLL_DONE) {
    // The flag stays set, so the next command has to pass the same check.
    return code;
  }
  context->Efuse.CommandUnsettled = 0;
  return 0;
}

uint32_t EfuseFailure(IoRequest* context, uint32_t code) {
  if (code != 0) {
    // A failed read or burn may have left any byte otherwise than the shadow holds it.
    context->Efuse.ContentShadow.Drop();
  }
  // Success on a lost adapter leaves the mark alone; it takes both a failure code and DeviceLost.
  if (code != 0 && context->DeviceLost != 0) {
    context->Efuse.EfuseDeviceLost = 1;
  }
  return code;
}

uint32_t RunEfuseCommand(IoRequest* context, Adapter* adapter, const EfuseCommandStep& step,
                         const std::function<void()>& writeFailed,
                         const std::function<uint32_t()>& before) {
  // Comes before the caller's step and the write, so a refusal here sends nothing and does not
  // call `writeFailed`.
  if (const uint32_t code =
          EfuseCommandIdle(context, adapter, step.address, step.width, step.busyBits, step.code)) {
    return code;
  }
  if (before) {
    if (const uint32_t code = before()) {
      return code;
    }
  }
  const bool sent = step.width == 4
                        ? WriteRegDword(context, adapter, REG_PLA, step.address, step.command) != 0
                        : WriteRegWord(context, adapter, REG_PLA, step.address,
                                       static_cast<uint16_t>(step.command)) != 0;
  if (!sent) {
    writeFailed();
    SettleEfuseCommand(context, adapter, step.address, step.width, step.startBit);
    // The step fails even if the wait saw the bit clear; settling only decides whether the next
    // command must poll first.
    return step.code;
  }
  return WaitEfuseCommand(context, adapter, step.address, step.width, step.startBit, step.wait);
}
