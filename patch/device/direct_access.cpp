#include "patch/device/direct_access.h"

#include <algorithm>
#include <cstring>

#include "kvldiag.h"
#include "patch/device/byte_enable.h"
#include "patch/device/register_type.h"
#include "patch/device/transfer_trace.h"

namespace {

// One request's worth of a transfer.
struct Piece {
  uint16_t address;  // double-word aligned
  uint16_t length;   // bytes in the request
  uint16_t at;       // where the caller's bytes sit in the request data
  uint16_t first;    // first caller byte carried
  uint16_t count;    // caller bytes carried
};

// The largest request; never more than a request can carry.
uint32_t MaxTransfer(const IoRequest* context) {
  return std::min<uint32_t>(context->MaxRegSizeRW, KVL_REG_DATA_SIZE);
}

// The one or two requests of a transfer of `length` bytes at `address`. `minimum` is the
// shortest single request (writes carry at least a double word). The second request carries
// only what is left beyond the first, so a transfer shorter than the limit never reaches past
// its own end.
int SplitTransfer(uint16_t address, uint16_t length, uint32_t max, uint16_t minimum,
                  Piece (&pieces)[2]) {
  const auto base = static_cast<uint16_t>(address & ~3u);
  const auto offset = static_cast<uint16_t>(address & 3u);
  if (offset + length <= max) {
    const auto single = static_cast<uint16_t>(std::max<uint32_t>(offset + length, minimum));
    pieces[0] = {base, single, offset, 0, length};
    return 1;
  }
  const auto firstCount = static_cast<uint16_t>(max - offset);
  const auto rest = static_cast<uint16_t>(length - firstCount);
  pieces[0] = {base, static_cast<uint16_t>(max), offset, 0, firstCount};
  pieces[1] = {static_cast<uint16_t>(base + max), rest, 0, firstCount, rest};
  return 2;
}

KvlRegRequest EmptyRequest(const Piece& piece, uint8_t space) {
  KvlRegRequest request;
  std::memset(&request, 0, sizeof request);
  request.Address = piece.address;
  request.Length = piece.length;
  request.Space = space;
  return request;
}

// One attempt of a read. A failed first request ends the attempt: the second half alone
// would pass for the whole.
uint32_t ReadOnce(Adapter* adapter, uint8_t space, const Piece* pieces, int count,
                  uint8_t* buffer) {
  uint32_t status = 0;
  for (int i = 0; i < count; ++i) {
    KvlRegRequest request = EmptyRequest(pieces[i], space);
    status = API_DirectReadRegister(&adapter->Device, &request);
    if (pieces[i].count != 0) {
      std::memcpy(buffer + pieces[i].first, request.Data + pieces[i].at, pieces[i].count);
    }
    if (status == 0) {
      break;
    }
  }
  return status;
}

uint32_t WriteOnce(Adapter* adapter, uint8_t space, uint16_t address, const Piece* pieces,
                   int count, const uint8_t* data) {
  uint32_t status = 0;
  for (int i = 0; i < count; ++i) {
    KvlRegRequest request = EmptyRequest(pieces[i], space);
    if (pieces[i].count != 0) {
      std::memcpy(request.Data + pieces[i].at, data + pieces[i].first, pieces[i].count);
    }
    const uint32_t firstByte = i == 0 ? address : pieces[i].address;
    request.ByteEnable = ByteEnableMask(firstByte, pieces[i].count);
    status = API_DirectWriteRegister(&adapter->Device, &request);
    if (status == 0) {
      break;
    }
  }
  return status;
}

// Reports the transfer when due; the result the caller gets.
uint32_t Conclude(const IoRequest* context, const Adapter* adapter, uint8_t type,
                  const TransferReport& report) {
  const bool skipped = report.status == 0 && RegSkipsFailure(type);
  if (TransferReported(context, report.status)) {
    TransferReport shown = report;
    shown.skipped = skipped;
    ReportTransfer(context, adapter, shown);
  }
  return skipped ? 1 : report.status;
}

}  // namespace

uint32_t DirectRead(const IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                    uint8_t* buffer, uint16_t length) {
  const uint32_t max = MaxTransfer(context);
  if (length > max) {
    return 0;
  }
  Piece pieces[2];
  const int count = SplitTransfer(address, length, max, 0, pieces);
  const uint8_t space = RegSpace(type);
  for (uint32_t attempt = 1; attempt <= kDirectReadAttempts; ++attempt) {
    const uint32_t status = ReadOnce(adapter, space, pieces, count, buffer);
    const uint32_t result = Conclude(context, adapter, type,
                                     {"DirectRead", space, address, buffer, length, status, false});
    if (result != 0) {
      return result;
    }
    ReportTransferRetry(context, adapter, "DirectRead", attempt);
    if (RegNoRetry(type)) {
      return 0;
    }
  }
  return 0;
}

uint32_t DirectWrite(const IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                     const uint8_t* data, uint16_t length) {
  const uint32_t max = MaxTransfer(context);
  if (length > max) {
    return 0;
  }
  Piece pieces[2];
  const int count = SplitTransfer(address, length, max, 4, pieces);
  const uint8_t space = RegSpace(type);
  const uint32_t status = WriteOnce(adapter, space, address, pieces, count, data);
  const uint32_t result = Conclude(context, adapter, type,
                                   {"DirectWrite", space, address, data, length, status, false});
  if (result == 0) {
    ReportTransferRetry(context, adapter, "DirectWrite", 1);
  }
  return result;
}
