/*
 * Builds the per-chip settings that a job works with. SetupChipProfile clears what an earlier
 * adapter left, copies the new identity into the context, applies the profile rows and the values
 * derived from them, and then checks the result against the options. The context is shared by
 * successive adapters, so the reset has to come first and must spare what the options set.
 * ModifyHwParaByChip is a later correction on top of a finished profile.
 */
#include "patch/adapter/chip_profile.h"

#include "patch/adapter/chip_file_names.h"
#include "patch/adapter/cmd_support.h"
#include "patch/base/chip_profile_table.h"
#include "patch/base/debug_levels.h"
#include "patch/base/print.h"
#include "patch/base/profile_values.h"
#include "patch/base/register_map_table.h"
#include "patch/base/result_codes.h"
#include "platform/console.h"

namespace {

// Transfer sizes of the flash transport: the software waveform moves 64 bytes at a time.
constexpr uint32_t kSwWaveformChunk = 64;
constexpr uint32_t kHwFlashWriteSize = 8192;
constexpr uint32_t kHwFlashReadSize = 512;

// eFuse geometry by generation.
constexpr uint32_t kEfuseAutoloadEndV1 = 186;
constexpr uint32_t kEfuseAutoloadEndV2 = 460;
constexpr uint32_t kEfuseAutoloadEndOther = 250;
constexpr uint32_t kEfuseSizeByteMode = 256;
constexpr uint32_t kEfuseSizeDwordMode = 1024;

// Production 3330BvA chips hide and skip the first 48 bytes of the eFuse main area.
constexpr uint16_t kKr1331AProductionSkip = 48;

// The flash state of a new job. The transport mode (/swwf, /legacywf) and the flash
// command's own arguments stay as the options set them.
void ResetFlashState(FlashTable& flash) {
  flash.FlashBlockUnit = 1;
  flash.MaxFlashWrSize = 0;
  flash.MaxFlashRdSize = 0;
  flash.HwSuppFlash = 0;
  flash.FlashExtraEnable = 0;
  flash.FlashDetected = 0;
  flash.FlashSectorCount = 0;
  flash.FlashBlockCount = 0;
  flash.FlashMfrId = 0;
  flash.FlashDevId = 0;
  flash.FlashSectorEraseOk = 1;
  flash.FlashEnablePending = 1;
  flash.FlashLastPage = 0;
  flash.FlashHwError = 0;
  flash.FlashRetryCount = 0;
  flash.FlashBufToggle = 1;
  flash.FlashPageBatch = {};
  flash.FlashBatchCount = 0;
  flash.FlashWriteUnsettled = 0;
}

void ResetIdentity(IoRequest& context) {
  context.IcCode = 0;
  context.ProductIndex = 0;
  context.PCRID = 0;
  context.ChipPackagingVer = 0;
  // Has to be zero before TakeIdentity, which adds the family with OR; otherwise two families
  // could be set at once.
  context.FamilyBits = 0;
}

void ResetDerivedValues(IoRequest& context) {
  context.RegMap = {};
  context.FlashCmdBufA = 0;
  context.FlashCmdBufB = 0;
  context.Efuse.EfuseAutoloadEnd = 0;
  context.Efuse.EfuseTotalSize = 0;
  context.DriSuppPGModeVer = 0;
  // The eFuse retry budget and error flags belong to one adapter's run.
  context.Efuse.EfuseLastEndByte = 0;
  context.Efuse.EfuseRetryCount = 0;
  context.Efuse.EfuseIoErr = 0;
  context.Efuse.EfuseRecordCheck = 0;
  context.Efuse.EfuseDeviceLost = 0;
  context.Efuse.ContentShadow.Drop();
}

// /lancfg asks either to set or (with bit 31) to clear its bits.
void ResetLanCfg(IoRequest& context) {
  // Cleared before the flag is looked at, so a job without /lancfg does not inherit old bits. With
  // the option, LanCfgCmdVal takes the value in both the set and the clear case.
  context.LanCfgVal = 0;
  context.LanCfgClrVal = 0;
  context.LanCfgCmdVal = 0;
  if (context.Flags.LanCfgGiven == 0) {
    return;
  }
  context.LanCfgCmdVal = context.Values.LanCfgValue;
  if (context.Flags.LanCfgClear != 0) {
    context.LanCfgClrVal = context.Values.LanCfgValue;
  } else {
    context.LanCfgVal = context.Values.LanCfgValue;
  }
}

void ApplyTransferSizes(IoRequest& context) {
  FlashTable& flash = context.Flash;
  const bool software = flash.FlashSwWaveform != 0;
  flash.MaxFlashWrSize = software ? kSwWaveformChunk : kHwFlashWriteSize;
  flash.MaxFlashRdSize = software ? kSwWaveformChunk : kHwFlashReadSize;
}

void ApplyEfuseGeometry(IoRequest& context) {
  // Without OTP support both sizes stay at the 0 the reset gave them. With both versions at 1 the
  // result is 186 and 256, with both at 2 it is 460 and 1024.
  if (context.HwSuppOtpVer == 0) {
    return;
  }
  EfuseTable& efuse = context.Efuse;
  if (efuse.HwSuppInternalEfuseVer >= 2) {
    efuse.EfuseAutoloadEnd = kEfuseAutoloadEndV2;
  } else if (efuse.HwSuppInternalEfuseVer == 1) {
    efuse.EfuseAutoloadEnd = kEfuseAutoloadEndV1;
  } else {
    efuse.EfuseAutoloadEnd = kEfuseAutoloadEndOther;
  }
  efuse.EfuseTotalSize = context.HwSuppOtpVer < 2 ? kEfuseSizeByteMode : kEfuseSizeDwordMode;
}

void TakeIdentity(IoRequest& context, const Adapter& adapter) {
  context.IcCode = adapter.IcCode;
  context.ProductIndex = adapter.ProductIndex;
  context.PCRID = adapter.PCRID;
  context.ChipPackagingVer = adapter.ChipPackagingVer;
  context.FamilyBits |= static_cast<uint32_t>(adapter.Family);
}

bool IsSptoolChip(int32_t icCode) {
  return icCode >= 6 && icCode <= 9;
}

}  // namespace

void ResetChipProfile(IoRequest* context) {
  IoRequest& c = *context;
  c.DeviceLost = 0;
  const ProfileValues none{};
  // Zeroes the profile fields one by one, so the nonzero starting values have to be written after
  // it.
  VisitProfileFields(none, c, [](const char*, const auto&, auto& field) { field = {}; });
  ResetIdentity(c);
  ResetDerivedValues(c);
  ResetFlashState(c.Flash);
  c.MaxRegSizeRW = kMaxRegSize;
  c.Eeprom.HwSuppEeprom = 1;
  c.AutoloadResetEnabled = 1;
  // A type named by an option survives; one found during an earlier job does not.
  if (c.Eeprom.EepromTypeGiven == 0) {
    c.Eeprom.EepromType = EEPROM_NONE;
  }
  ResetLanCfg(c);
  ClearChipFileNames(c);
}

void ApplyChipProfile(IoRequest* context) {
  // Must run first: the eFuse geometry below is computed from version numbers that the rows put
  // in.
  ApplyProfileRows(*context);
  ApplyTransferSizes(*context);
  ApplyRegisterMap(*context);
  ApplyEfuseGeometry(*context);
}

uint32_t SetupChipProfile(IoRequest* context, Adapter* adapter) {
  ResetChipProfile(context);
  if (adapter->IcCode == 0) {
    Report(context, DBG_ALWAYS, kColorRed, "Unknown USB NIC or bcdDevice !!!\n");
    return E_PG_NOT_SUPPORT_NIC;
  }
  TakeIdentity(*context, *adapter);
  // A filter of 0 accepts any family. Otherwise one common bit is enough, so a filter with two
  // family bits takes chips of either.
  if (context->NicFilter != 0 &&
      (context->NicFilter & static_cast<uint32_t>(adapter->Family)) == 0) {
    return E_PG_NOT_SUPPORT_NIC;
  }
  ApplyChipProfile(context);
  // Needs the finished profile in the context, so it cannot move above ApplyChipProfile.
  if (uint32_t result = CheckCmdSupport(context); result != 0) {
    return result;
  }
  if (context->Flags.Sptool != 0 && !IsSptoolChip(context->IcCode)) {
    return E_PG_NOT_SUPPORT_NIC;
  }
  // Last, so that a refused adapter leaves without file names.
  SetChipFileNames(context);
  return 0;
}

uint32_t ModifyHwParaByChip(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d ModifyHwParaByChip ====>\n", adapter->NicIndex);
  const uint32_t family = context->FamilyBits;
  // IC code 10 as a production chip gets 48 in both fields; other chips keep what their profile
  // rows gave. Call it after SetupChipProfile, whose reset would wipe these values.
  if ((family & FAMILY_3330) != 0 && (family & FAMILY_3320) == 0 && context->IcCode == 10 &&
      context->EngineeringSample == 0) {
    context->Efuse.EfuseSkipByte = kKr1331AProductionSkip;
    context->Efuse.EfuseHideByte = kKr1331AProductionSkip;
  }
  Report(context, DBG_TRACE, 0, "#%d <==== ModifyHwParaByChip\n", adapter->NicIndex);
  return 0;
}
