// What the eFuse commands show: the items the eFuse holds (after /r and /w), the tool
// versions its version records name, the comparison with a CFG file (/cpcfg), and the node ID
// and USB IDs alone (/v, /vMAC).
#ifndef PATCH_EFUSE_EFUSE_DISPLAY_H
#define PATCH_EFUSE_EFUSE_DISPLAY_H

#include <cstdint>

#include "patch/base/io_request.h"

// Every present item of EfuseNicTable, then the version line. 0, or
// E_PG_EFUSE_CONTENT_ERROR for a group node ID or a malformed serial number.
uint32_t ShowEfuseItems(IoRequest* context, Adapter* adapter);

// "EFuse PG Version(CFG Version) =" and the version records of EfuseImage; whether one was
// found.
bool ShowEfusePgVersion(IoRequest* context);

// /cpcfg: 0 or E_PG_EFUSE_COMPARE_FAIL (or the CFG reader's code).
uint32_t CompareEfuseWithCfg(IoRequest* context, Adapter* adapter);

// /v and /vMAC. Always 0.
uint32_t ShowEfuseNodeId(IoRequest* context, bool withUsbIds);

#endif  // PATCH_EFUSE_EFUSE_DISPLAY_H
