// The steps that run after the last line of a CFG file: items built from others (the
// version, the merged USB mailbox record, SW_FEATURE, the PHY values behind LINK_CAPA, the
// serial-number prefix, the LAN configuration) and items the chip cannot take dropped.
#ifndef PATCH_AUTOLOAD_CFG_DERIVE_H
#define PATCH_AUTOLOAD_CFG_DERIVE_H

#include <cstdint>

#include "patch/autoload/cfg_reader.h"

// Runs the steps in order; 0 or a PgResult code (the live node-ID read of /nicmac, the LAN
// configuration step).
uint32_t DeriveCfgItems(IoRequest* context, Adapter* adapter, CfgReadState& state);

// The LAN-configuration steps both media share: LAN_DIS, LINK_OK and LAN_WAKE_EN kept for
// the bits of LanCfgVal, and the bits to clear for a LAN_DIS, LINK_OK or LAN_WAKE_EN line that
// turns off what the chip has on.
void KeepLanItemsFromBits(IoRequest* context, CfgReadState& state);
void AddLanLineClearBits(IoRequest* context, CfgReadState& state);

// The EEPROM's LAN-configuration step: LAN_DIS, LINK_OK, LAN_WAKE_EN, GPIO_PATCH and
// SPI_FLASH_LAN_WAKE_EN from the LAN bits, the bits to clear, then the LAN check.
uint32_t EepromCfgLanConfiguration(IoRequest* context, Adapter* adapter, CfgReadState& state);

#endif  // PATCH_AUTOLOAD_CFG_DERIVE_H
