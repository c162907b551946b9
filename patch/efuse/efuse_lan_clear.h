// Clearing the LAN-configuration records of the eFuse: LAN disable, link OK and LAN wake are
// records that a later configuration may turn off; they are voided (never rewritten). Also the
// clear bits the eFuse CFG reader adds for features the eFuse has on that the new LAN
// configuration turns off.
#ifndef PATCH_EFUSE_EFUSE_LAN_CLEAR_H
#define PATCH_EFUSE_EFUSE_LAN_CLEAR_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0, E_PG_EFUSE_LAN_CFG_ERROR (the chip has no such record) or E_PG_EFUSE_CLEAR_PARA.
uint32_t EfuseClearLanDisable(IoRequest* context, Adapter* adapter);
uint32_t EfuseClearLinkOk(IoRequest* context, Adapter* adapter);
uint32_t EfuseClearLanWake(IoRequest* context, Adapter* adapter);

// Bit 0: LAN disable; bit 3 or 4: LAN wake; bit 2: link OK. 0 or the first failure.
uint32_t EfuseClearLanCfgProc(IoRequest* context, Adapter* adapter, uint32_t bits);

// The clear bits for what the eFuse holds (EfuseNicTable) against LanCfgVal.
uint32_t SetEfuseClearLanCfg(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_LAN_CLEAR_H
