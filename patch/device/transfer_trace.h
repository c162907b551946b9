// The status report of one register transfer: the request, its data and its status. Shown for
// every failed transfer, and for every successful one when the message mask has DBG_DEVICE.
#ifndef PATCH_DEVICE_TRANSFER_TRACE_H
#define PATCH_DEVICE_TRANSFER_TRACE_H

#include <cstdint>

#include "patch/base/io_request.h"

struct TransferReport {
  const char* operation;  // "DirectRead" or "DirectWrite"
  uint8_t space;
  uint16_t address;
  const uint8_t* data;
  uint16_t length;
  uint32_t status;
  bool skipped;  // a failure that the register type passes over
};

// True when a transfer with `status` is reported.
bool TransferReported(const IoRequest* context, uint32_t status);

void ReportTransfer(const IoRequest* context, const Adapter* adapter, const TransferReport& report);

// "#%d <operation> Rety %d times!!!" after a failed attempt (the console copy has a blank
// before the line end).
void ReportTransferRetry(const IoRequest* context, const Adapter* adapter, const char* operation,
                         uint32_t attempt);

#endif  // PATCH_DEVICE_TRANSFER_TRACE_H
