// The product model of an identified chip: the option registers tell the models of one
// silicon revision apart, and the brand decides which products this build may work on.
#ifndef PATCH_ADAPTER_PRODUCT_MODEL_H
#define PATCH_ADAPTER_PRODUCT_MODEL_H

#include <cstdint>

#include "patch/base/io_request.h"

// Code of a register read that failed during identification.
inline constexpr uint32_t kIdentifyRegisterFailed = 178;

// No product model.
inline constexpr int32_t kNoProduct = 0;

// The product model behind the option bits, or kNoProduct. Each takes what the family's
// registers gave (the names of the register values follow the decision text).
//   3320 family: x = PLA 0xDC00 byte, y = USB 0xC340 byte, e = USB 0xC2AC & 0xFEF0.
int32_t Product3320(int32_t icCode, uint8_t x, uint8_t y, uint16_t e);
//   3330 family: e = USB 0xD81A & 0xFEF0 (IC codes 6-11), f = USB 0xD81E & 0xFF00 (10, 11).
int32_t Product3330(int32_t icCode, uint16_t e, uint16_t f);

struct Product3360Decision {
  int32_t product;
  bool unsupportedRev;
};
//   3360 family: f = USB 0xD81A & 0xFEF0, e = USB 0xD81E.
Product3360Decision Product3360(int32_t icCode, uint16_t f, uint16_t e);

// The brand rule: 0 when this build may work on `product`, else E_PG_NOT_SUPPORT_NIC. The
// J2500U belongs to the partner edition, every other product to the standard one.
uint32_t ProductBrandRule(int32_t product, bool partnerBrand);

// Reads the adapter's bcdDevice and option registers and sets BcdDevID, OptionBits,
// ProductIndex and UnsupportedRev. 0, E_PG_NOT_SUPPORT_NIC (no product, or a product of the
// other brand) or kIdentifyRegisterFailed.
uint32_t GetProductModel(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_PRODUCT_MODEL_H
