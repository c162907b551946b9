// Removing the USB-IF compliance patches (/clrif): by chip code, each single-register patch
// record that is present is voided, and the fixed patch sequences are burnt to 0x00 only when
// every byte of them is found as written; a partial match is left alone.
#ifndef PATCH_EFUSE_EFUSE_USB_IF_CLEAR_H
#define PATCH_EFUSE_EFUSE_USB_IF_CLEAR_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 or a PgResult code: E_PG_EFUSE_CLEAR_PARA for a failed clear, the burn's code for a
// failed sequence byte. Records voided before a failure stay void.
uint32_t EfuseClearUsbIf(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_USB_IF_CLEAR_H
