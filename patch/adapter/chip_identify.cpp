/*
 * Turns an opened adapter into an identified one, or returns the code of the first step that
 * failed. The steps run in a fixed order because they feed each other: the bcdDevice picks which
 * of two TCR requests is used, and the IC code and family decoded from the TCR pick the registers
 * read for the marks. Both register reads are tried several times with a wait in between. What was
 * stored before a failure stays in the context and the adapter.
 */
#include "patch/adapter/chip_identify.h"

#include "kvldiag.h"
#include "patch/adapter/chip_marks.h"
#include "patch/adapter/product_model.h"
#include "patch/adapter/tcr_decode.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/device_wait.h"
#include "patch/device/hw_check.h"
#include "patch/device/tcr_register.h"

namespace {

// The library call returns 0 on failure, while this function returns 0 on success. When all tries
// fail, neither BcdDevice field is written.
uint32_t ReadBcdDevice(IoRequest* context, Adapter* adapter) {
  for (uint32_t attempt = 1; attempt <= kIdentifyAttempts; ++attempt) {
    uint32_t value = 0;
    if (API_ReadbcdDevice(&adapter->Device, &value) != 0) {
      context->BcdDevice = value;
      adapter->BcdDevice = value;
      Report(context, DBG_TRACE, 0, "bcdDevice = %08X\n", value);
      return 0;
    }
    Report(context, DBG_ALWAYS, 0, "Get bcd Device fail! Count = %x\n", attempt);
    DeviceWait(context, kRetryWaitMs);
  }
  Report(context, DBG_ALWAYS, kColorRed, "Can not Get bcd device!!!\n");
  return E_PG_API_BCDDEVICE;
}

// One TCR read and what it says; `value` is what was read (0 when the read failed).
struct TcrRead {
  uint32_t value;
  TcrIdentity identity;
};

TcrRead ReadPlaTcr(IoRequest* context, Adapter* adapter) {
  uint16_t value = 0;
  if (!ReadTcrRegister(context, adapter, value)) {
    Report(context, DBG_ALWAYS, kColorYellow, "ReadUshort TCR fail\n");
    // The empty identity counts as not identified, so ReadChipType tries again.
    return {0, {}};
  }
  const TcrIdentity identity = DecodeTcr(value);
  Report(context, DBG_TRACE, 0, "TmpTCR = %X,Value = %X\n", identity.tmpTcr, value);
  return {value, identity};
}

TcrRead ReadDashTcr(IoRequest* context, Adapter* adapter) {
  uint32_t value = 0;
  if (!ReadDashTcrRegister(adapter, value)) {
    Report(context, DBG_TRACE, 0, "DashDirectRead TCR Fail!\n");
    return {0, {}};
  }
  const TcrIdentity identity = DecodeDashTcr(value);
  Report(context, DBG_TRACE, 0, "DashTcrValue = %X, TmpTCR = %x,ICVerID = %x\n", value,
         identity.tmpTcr, identity.icVerId);
  return {value, identity};
}

// Every attempt starts from an unidentified adapter.
void ClearIdentity(IoRequest* context, Adapter* adapter) {
  adapter->IcCode = 0;
  adapter->TmpTCR = 0;
  adapter->ICVerID = 0;
  adapter->Family = 0;
  adapter->UnknownChip = 0;
  adapter->PCRID = 0;
  adapter->ChipPackagingVer = 0;
  adapter->EfuseMarkBit = 0;
  context->FamilyBits = 0;
}

void TakeIdentity(IoRequest* context, Adapter* adapter, const TcrIdentity& identity) {
  adapter->IcCode = identity.icCode;
  adapter->Family = identity.family;
  adapter->UnknownChip = identity.unknownChip ? 1 : 0;
  adapter->TmpTCR = identity.tmpTcr;
  adapter->ICVerID = identity.icVerId;
  // The null test comes first because the name is printed through %s.
  if (identity.name == nullptr) {
    Report(context, DBG_TRACE, 0, "CHIP_KVL3480EPU\n");
  } else if (context->Flags.ShowIcVersion != 0) {
    Report(context, DBG_ALWAYS, 0, "%s\n", identity.name);
  }
}

uint32_t ReadChipType(IoRequest* context, Adapter* adapter) {
  // Depends on ReadBcdDevice having filled the context for this adapter; a value left from another
  // one could pick the wrong request.
  const bool dash = context->BcdDevice == kDashBcdDeviceA || context->BcdDevice == kDashBcdDeviceB;
  for (uint32_t attempt = 1; attempt <= kIdentifyAttempts; ++attempt) {
    ClearIdentity(context, adapter);
    const TcrRead read = dash ? ReadDashTcr(context, adapter) : ReadPlaTcr(context, adapter);
    // Tests the decoded identity and not the read itself, so a value that decodes to no known chip
    // is retried like a failed read.
    if (read.identity.identified) {
      if (attempt > 1) {
        Report(context, DBG_ALWAYS, kColorYellow, "Retry TCR!!! Count = %x TCRValue = 0x%X\n",
               attempt, read.value);
      }
      TakeIdentity(context, adapter, read.identity);
      return 0;
    }
    Report(context, DBG_ALWAYS, kColorYellow, "Get chip type fail! Count = %x TCRValue = 0x%X\n",
           attempt, read.value);
    DeviceWait(context, kRetryWaitMs);
  }
  Report(context, DBG_ALWAYS, kColorYellow, "Can not Get TCR!!! \n");
  return E_PG_NOT_SUPPORT_NIC;
}

}  // namespace

uint32_t IdentifyChip(IoRequest* context, Adapter* adapter) {
  if (API_EnableKVNDiag(&adapter->Device) == 0) {
    return E_PG_API_ENABLE_DIAG;
  }
  // Set only after the library accepted the mode, and it stays set when a later step fails.
  adapter->DiagEnabled = 1;
  if (const uint32_t code = ReadBcdDevice(context, adapter)) {
    return code;
  }
  if (const uint32_t code = ReadChipType(context, adapter)) {
    return code;
  }
  if (const uint32_t code = GetProductModel(context, adapter)) {
    return code;
  }
  // Must follow ReadChipType, since the marks are looked up by IC code and family.
  return ReadChipMarks(context, adapter);
}
