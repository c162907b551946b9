/*
 * Decides whether the adapter still answers as the chip it was identified as. CheckHwRetry reads
 * the TCR once, by the dash or the ordinary way depending on the device's BCD number, masks it
 * into two fields and compares them with those stored in the adapter.
 */
#include "patch/device/hw_check.h"

#include "patch/base/print.h"
#include "patch/device/op_trace.h"
#include "patch/device/tcr_register.h"

namespace {

struct ChipType {
  bool read;
  uint16_t tmpTcr;
  uint16_t version;
};

ChipType ReadTcr(IoRequest* context, Adapter* adapter) {
  uint16_t value = 0;
  if (!ReadTcrRegister(context, adapter, value)) {
    Report(context, DBG_ALWAYS, kColorYellow, "#%d ReadUshort TCR fail\n", adapter->NicIndex);
    return {false, 0, 0};
  }
  // The masks must match those used when TmpTCR and ICVerID were stored, or a healthy chip would
  // fail the comparison. A value of 0x4C13 gives 0x4000 and 0x4C10.
  const ChipType type{true, static_cast<uint16_t>(value & 0x7000),
                      static_cast<uint16_t>(value & 0x7CF0)};
  Report(context, DBG_TRACE, 0, "#%d TmpTCR = %X,Value = %X\n", adapter->NicIndex, type.tmpTcr,
         value);
  return type;
}

ChipType ReadDashTcr(IoRequest* context, Adapter* adapter) {
  uint32_t value = 0;
  if (!ReadDashTcrRegister(adapter, value)) {
    Report(context, DBG_TRACE, 0, "#%d DashDirectRead TCR Fail!\n", adapter->NicIndex);
    return {false, 0, 0};
  }
  // Here the fields lie in the upper 16 bits: 0x50A30007 gives 0x5080 and 0xA0.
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
  // The read flag is tested as well because a failed read returns zeros, which would match an
  // adapter whose stored fields are zero.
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
