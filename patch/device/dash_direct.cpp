/*
 * Reads and writes registers through direct requests that carry a fixed tag as their address. A
 * write is followed by a read of the same index and a comparison, and the first step that fails
 * supplies the text of the report. Lengths above KVL_REG_DATA_SIZE are refused before any request
 * is made.
 */
#include "patch/device/dash_direct.h"

#include <cstring>

#include "kvldiag.h"
#include "patch/base/print.h"

namespace {

// The index is split over two fields: 0x1234 puts 0x34 in ByteEnable and 0x12 in Space.
KvlRegRequest DashRequest(uint16_t index, uint16_t length) {
  KvlRegRequest request;
  std::memset(&request, 0, sizeof request);
  request.Address = KVL_DASH_DIRECT_TAG;
  request.Length = length;
  request.ByteEnable = static_cast<uint8_t>(index);
  request.Space = static_cast<uint8_t>(index >> 8);
  return request;
}

// The text of the step that failed (after "#%d "), or null.
const char* WriteAndCompare(Adapter* adapter, uint16_t index, const uint8_t* data, uint16_t length,
                            uint32_t& status) {
  // The caller must have checked `length`, as the copy below goes into the request's fixed data
  // array.
  KvlRegRequest request = DashRequest(index, length);
  std::memcpy(request.Data, data, length);
  if (API_DirectWriteRegister(&adapter->Device, &request) == 0) {
    return "DashDirWrite Fail!\n";
  }
  // A fresh, zeroed request, so the comparison cannot match bytes left over from the write.
  KvlRegRequest check = DashRequest(index, length);
  status = API_DirectReadRegister(&adapter->Device, &check);
  if (status == 0) {
    return "Check DashDirWrite Fail!\n";
  }
  if (std::memcmp(check.Data, data, length) != 0) {
    return "DashDirWrite Data cpmpare fail!\n";
  }
  return nullptr;
}

}  // namespace

uint32_t DashDirectRead(Adapter* adapter, uint16_t index, uint8_t* destination, uint16_t length) {
  if (length > KVL_REG_DATA_SIZE) {
    return 0;
  }
  KvlRegRequest request = DashRequest(index, length);
  const uint32_t status = API_DirectReadRegister(&adapter->Device, &request);
  // On failure the destination keeps its old contents.
  if (status != 0 && length != 0) {
    std::memcpy(destination, request.Data, length);
  }
  return status;
}

uint32_t DashDirectWrite(IoRequest* context, Adapter* adapter, uint16_t index, const uint8_t* data,
                         uint16_t length) {
  uint32_t status = 0;
  // An oversized length gets the same message as a failed write.
  const char* failure = length > KVL_REG_DATA_SIZE
                            ? "DashDirWrite Fail!\n"
                            : WriteAndCompare(adapter, index, data, length, status);
  if (failure == nullptr) {
    return status;
  }
  const int nic = static_cast<int>(adapter->NicIndex);
  Report(context, DBG_INFO, kColorRed, "#%d %s", nic, failure);
  ConsolePrint(context, DBG_INFO, kColorRed,
               "#%d DashDirectWrite fail! Reg = 0x%x, wIndex = 0x%x, len = %x\n", nic,
               KVL_DASH_DIRECT_TAG, index, length);
  LogPrint(context, DBG_INFO, context->LogFile,
           "#%d DashDirectWrite fail!\n Reg = 0x%x, wIndex = 0x%x, len = %x", nic,
           KVL_DASH_DIRECT_TAG, index, length);
  return 0;
}
