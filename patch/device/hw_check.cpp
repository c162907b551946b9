#include "patch/device/hw_check.h"

#include <cstring>

#include "kvldiag.h"
#include "patch/device/direct_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/run/print.h"

namespace {

constexpr uint16_t kTcrRegister = 0xE612;      // PLA
constexpr uint16_t kDashTcrRegister = 0x0040;  // USB, raw request

struct ChipType {
  bool read;
  uint16_t tmpTcr;
  uint16_t version;
};

ChipType ReadTcr(IoRequest* context, Adapter* adapter) {
  uint8_t bytes[2] = {};
  if (DirectRead(context, adapter, REG_PLA_NO_RETRY, kTcrRegister, bytes, 2) == 0) {
    Report(context, DBG_ALWAYS, kColorYellow, "#%d ReadUshort TCR fail\n", adapter->NicIndex);
    return {false, 0, 0};
  }
  const auto value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  const ChipType type{true, static_cast<uint16_t>(value & 0x7000),
                      static_cast<uint16_t>(value & 0x7CF0)};
  Report(context, DBG_TRACE, 0, "#%d TmpTCR = %X,Value = %X\n", adapter->NicIndex, type.tmpTcr,
         value);
  return type;
}

ChipType ReadDashTcr(IoRequest* context, Adapter* adapter) {
  KvlRegRequest request;
  std::memset(&request, 0, sizeof request);
  request.Address = kDashTcrRegister;
  request.Length = 4;
  request.Space = KVL_SPACE_USB;
  if (API_DirectReadRegister(&adapter->Device, &request) == 0) {
    Report(context, DBG_TRACE, 0, "#%d DashDirectRead TCR Fail!\n", adapter->NicIndex);
    return {false, 0, 0};
  }
  const uint32_t value = request.Data[0] | (request.Data[1] << 8) | (request.Data[2] << 16) |
                         (static_cast<uint32_t>(request.Data[3]) << 24);
  const ChipType type{true, static_cast<uint16_t>((value >> 16) & 0x7C80),
                      static_cast<uint16_t>((value >> 16) & 0xF0)};
  Report(context, DBG_TRACE, 0, "#%d DashTcrValue = %X, TmpTCR = %x,ICVerID = %x\n",
         adapter->NicIndex, value, type.tmpTcr, type.version);
  return type;
}

}  // namespace

bool CheckHwRetry(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CheckHwRetry");
  ++adapter->RecoveryRetry;
  const bool dash = context->BcdDevice == kDashBcdDeviceA || context->BcdDevice == kDashBcdDeviceB;
  const ChipType type = dash ? ReadDashTcr(context, adapter) : ReadTcr(context, adapter);
  const bool failed =
      !type.read || type.tmpTcr != adapter->TmpTCR || type.version != adapter->ICVerID;
  if (failed) {
    Report(context, DBG_ALWAYS, kColorYellow, "#%d Get chip type fail! Retry %d times...\n",
           adapter->NicIndex, 1);
  }
  Report(context, DBG_ALWAYS, kColorYellow, "#%d Check RecoveryRetry %d times...\n",
         adapter->NicIndex, adapter->RecoveryRetry);
  if (failed) {
    Report(context, DBG_ALWAYS, kColorRed, "#%d CheckHwRetry fail!!!\n", adapter->NicIndex);
    return false;
  }
  return true;
}
