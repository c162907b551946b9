/*
 * Decides whether the LAN-configuration bits of a request can be used on this chip. CheckLanCfg
 * first asks whether the chip supports the command, then whether each requested bit is supported,
 * and last whether the bits may be combined. The combination rules are tables of a text and a
 * predicate, walked in order until one refuses. The first refusal is reported and ends the check,
 * so the order of the steps decides which result code and text the user sees.
 */
#include "patch/autoload/lan_cfg_check.h"

#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

namespace {

constexpr const char* kFlagsNotSupported =
    "This Ethernet Controller Dose Not Support Flags Set In /LanCfg\n";

bool Has(const IoRequest& c, uint32_t bits) {
  // True only when all of `bits` are set, so a mask of two flags asks for both together.
  return (c.LanCfgVal & bits) == bits;
}

// LAN wake counts only on packages up to version 3.
bool LanWakeLimited(const IoRequest& c) {
  return Has(c, kLanCfgLanWake) && c.ChipPackagingVer <= 3;
}

bool EepromTargetV2(const IoRequest& c) {
  // The target is tested as a bit, so a target that includes other bits as well still matches.
  return c.HwSuppLanCfgVer == 2 && (c.PgTarget & PG_TARGET_EEPROM) != 0;
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in
// LanCfgRule. The EEPROM rules come before the combination rule, so a version 2 chip asked for LAN
// disable and link ok in EEPROM reports the LAN disable text.
constexpr LanCfgRule kCommonRules[] = {
    {"Not support PG LAN Disable to EEPROM!!!\n",
     [](const IoRequest& c) { return EepromTargetV2(c) && Has(c, kLanCfgLanDisable); }},
    {"Not support PG Link ok to EEPROM!!!\n",
     [](const IoRequest& c) { return EepromTargetV2(c) && Has(c, kLanCfgLinkOk); }},
    {"Not support PG LAN Wake enable to EEPROM!!!\n",
     [](const IoRequest& c) { return EepromTargetV2(c) && LanWakeLimited(c); }},
    {"Not support LAN disable and Link ok together\n",
     [](const IoRequest& c) { return Has(c, kLanCfgLanDisable | kLanCfgLinkOk); }},
};

// These run after the common rules have passed. A value of 0x18 (LAN wake and SPI flash) is
// refused at packaging version 3 but accepted at 4, where LanWakeLimited is false.
constexpr LanCfgRule kVersion2Rules[] = {
    {"Not support LAN disable and SPI_FLASH_EN together\n",
     [](const IoRequest& c) { return Has(c, kLanCfgLanDisable | kLanCfgSpiFlashEn); }},
    {"Not support Link ok and SPI_FLASH_EN together\n",
     [](const IoRequest& c) { return Has(c, kLanCfgLinkOk | kLanCfgSpiFlashEn); }},
    {"Not support LAN Wake enable and LAN disable together\n",
     [](const IoRequest& c) { return LanWakeLimited(c) && Has(c, kLanCfgLanDisable); }},
    {"Not support LAN Wake enable and Link ok together\n",
     [](const IoRequest& c) { return LanWakeLimited(c) && Has(c, kLanCfgLinkOk); }},
    {"Not support LAN Wake enable and SPI_FLASH_EN together\n",
     [](const IoRequest& c) { return LanWakeLimited(c) && Has(c, kLanCfgSpiFlashEn); }},
    {"Not support PG GPIO feature and patch to EEPROM together\n",
     [](const IoRequest& c) {
       // SPI_FLASH_EN is not among the bits tested, so it may go with the EEPROM patch.
       return c.Flags.WrEepFss != 0 &&
              (Has(c, kLanCfgLanDisable) || Has(c, kLanCfgLinkOk) || LanWakeLimited(c));
     }},
};

// The first rule of `rules` that refuses, reported; null when none does.
const LanCfgRule* FirstRefusal(const IoRequest& context, std::span<const LanCfgRule> rules) {
  for (const LanCfgRule& rule : rules) {
    if (rule.refuses(context)) {
      Report(&context, DBG_INFO, 0, "%s", rule.text);
      return &rule;
    }
  }
  return nullptr;
}

// Bits of the values outside what the chip supports: E_PG_FORMAT_MISMATCH, reported.
uint32_t CheckLanCfgBits(const IoRequest& c) {
  // The mask leaves the requested bits the chip lacks: 0x08 against a support of 0x11 leaves 0x08
  // and is refused. The command value is looked at only if /lancfg was given.
  if (c.Flags.LanCfgGiven != 0 && (c.LanCfgCmdVal & ~c.HwSuppLanCfgCmd) != 0) {
    Report(&c, DBG_INFO, 0, "%s", kFlagsNotSupported);
    Report(&c, DBG_INFO, 0, "LanCfgCmdVal = 0x%08X\n", c.LanCfgCmdVal);
    // Console and log are written separately here because their labels differ.
    DbgPrint(&c, DBG_INFO, "Lan Cfg Cmd HW Support = 0x%08X\n", c.HwSuppLanCfgCmd);
    LogPrint(&c, DBG_INFO, c.LogFile, "Lan Cfg HW Support = 0x%08X\n", c.HwSuppLanCfgCmd);
    return E_PG_FORMAT_MISMATCH;
  }
  if ((c.LanCfgVal & ~c.HwSuppLanCfgMask) != 0) {
    Report(&c, DBG_INFO, 0, "%s", kFlagsNotSupported);
    Report(&c, DBG_INFO, 0, "Lan Cfg Val = 0x%08X\n", c.LanCfgVal);
    Report(&c, DBG_INFO, 0, "Lan Cfg HW Support = 0x%08X\n", c.HwSuppLanCfgMask);
    return E_PG_FORMAT_MISMATCH;
  }
  // Bits to be cleared must lie inside the same mask as bits to be set.
  if ((c.LanCfgClrVal & ~c.HwSuppLanCfgMask) != 0) {
    Report(&c, DBG_INFO, 0, "Clr Lan Cfg Val = 0x%08X\n", c.LanCfgClrVal);
    Report(&c, DBG_INFO, 0, "Clr Lan Cfg HW Support = 0x%08X\n", c.HwSuppLanCfgMask);
    return E_PG_FORMAT_MISMATCH;
  }
  return 0;
}

}  // namespace

std::span<const LanCfgRule> LanCfgCommonRules() {
  return kCommonRules;
}
std::span<const LanCfgRule> LanCfgVersion2Rules() {
  return kVersion2Rules;
}

uint32_t CheckLanCfg(IoRequest* context, Adapter* adapter) {
  const IoRequest& c = *context;
  // The adapter is used just for its index in this trace, but must not be null.
  Report(context, DBG_TRACE, 0, "#%d LanCfgClrVal = %x, LanCfgVal = %x\n", adapter->NicIndex,
         c.LanCfgClrVal, c.LanCfgVal);
  // This comes before the bit checks, as a chip with an empty mask would otherwise report a format
  // mismatch.
  if (c.HwSuppLanCfgVer == 0) {
    Report(context, DBG_INFO, 0, "This Ethernet Controller Dose Not Support Command /LanCfg\n");
    return E_PG_COMMAND_INVALID;
  }
  if (uint32_t result = CheckLanCfgBits(c); result != 0) {
    return result;
  }
  if (FirstRefusal(c, kCommonRules) != nullptr) {
    return E_PG_INPUT_ARGS_ERROR;
  }
  if (c.HwSuppLanCfgVer != 2) {
    return 0;
  }
  // The explicit uint32_t gives both arms of the conditional the same type.
  return FirstRefusal(c, kVersion2Rules) != nullptr ? uint32_t{E_PG_INPUT_ARGS_ERROR} : 0u;
}
