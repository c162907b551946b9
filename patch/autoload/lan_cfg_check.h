// The LAN-configuration check: are the LAN-configuration bits the run asks for (from /lancfg
// or a CFG file) ones the chip can hold, and in a combination it can honour.
#ifndef PATCH_AUTOLOAD_LAN_CFG_CHECK_H
#define PATCH_AUTOLOAD_LAN_CFG_CHECK_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// LAN-configuration bits.
inline constexpr uint32_t kLanCfgLanDisable = 0x01;
inline constexpr uint32_t kLanCfgPhyDisable = 0x02;
inline constexpr uint32_t kLanCfgLinkOk = 0x04;
inline constexpr uint32_t kLanCfgSpiFlashEn = 0x08;
inline constexpr uint32_t kLanCfgLanWake = 0x10;

// One combination the chip refuses, with the text that says so.
struct LanCfgRule {
  const char* text;
  bool (*refuses)(const IoRequest& context);
};

// Rules for every chip with LAN-configuration support, then those only for version 2 chips;
// each table is checked in order and the first refusal counts.
std::span<const LanCfgRule> LanCfgCommonRules();
std::span<const LanCfgRule> LanCfgVersion2Rules();

// 0; E_PG_COMMAND_INVALID when the chip has no LAN configuration; E_PG_FORMAT_MISMATCH when a
// bit lies outside what the chip supports; E_PG_INPUT_ARGS_ERROR for a refused combination.
// Reports every refusal (console and log, DBG_INFO).
uint32_t CheckLanCfg(IoRequest* context, Adapter* adapter);

#endif  // PATCH_AUTOLOAD_LAN_CFG_CHECK_H
