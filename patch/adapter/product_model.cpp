/*
 * Works out which product an identified adapter is from its family, its IC code and a few strap
 * and option registers. GetProductModel reads the device's bcdDevice and then the registers its
 * family needs; separate functions that touch no hardware turn those values into a product index,
 * and the brand rule accepts or refuses it. One reader carries the success of the register reads
 * through all steps. Family and IcCode must already be set in the adapter.
 */
#include "patch/adapter/product_model.h"

#include "kvldiag.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"

namespace {

// Identification registers.
constexpr uint16_t kBcdDevice3320And3330 = 0xC054;  // USB
constexpr uint16_t kBcdDevice3360 = 0xC00C;         // USB
constexpr uint16_t kStrapRegister = 0xDC00;         // PLA
constexpr uint16_t kOption3320Model = 0xC340;       // USB, byte
constexpr uint16_t kOption3320Bits = 0xC2AC;        // USB
constexpr uint16_t kOptionLow = 0xD81A;             // USB
constexpr uint16_t kOptionHigh = 0xD81E;            // USB

// Drops bits 0 to 3 and bit 8 before any comparison, so a raw 0x0113 counts as option 0x10.
constexpr uint16_t kOptionMask = 0xFEF0;
constexpr uint16_t kOptionHighMask = 0xFF00;

constexpr int32_t kProduct3310B = 5;
constexpr int32_t kProduct3320BPU = 6;
constexpr int32_t kProduct3480EPU = 26;
constexpr int32_t kProduct3360 = 27;
constexpr int32_t kProductJ2500U = 28;
constexpr int32_t kProduct3360AG = 29;

// Cannot collide with a real option, which lies between 0 and 0xFFFF.
constexpr int32_t kAny = -1;

// 3320 family models below the 3310B and the 3320BPU: strap bit 3 and the model byte.
struct Model3320Row {
  bool strapBit3;
  uint8_t model;
  int32_t product;
};
// A model byte above 1 has no row, which ends in kNoProduct.
constexpr Model3320Row kModels3320[] = {
    {true, 0, 1},   // KVL3320B
    {true, 1, 3},   // KVL3320BM
    {false, 0, 2},  // KVL3320BN
    {false, 1, 4},  // KVL3320BNM
};

// 3330 family up to IC code 10: the first row matching the IC code and the option bits.
struct Model3330Row {
  int32_t icCode;
  int32_t option;  // e, or kAny
  int32_t product;
};
// Within an IC code the kAny row must stay last, because the first match wins. Code 8 with option
// 0x10 gives 9; with 0x30 it falls through to 8.
constexpr Model3330Row kModels3330[] = {
    {6, kAny, 7},   {7, kAny, 7},                                    // vA
    {8, 0x10, 9},   {8, 0x200, 10}, {8, 0x1000, 11}, {8, kAny, 8},   // vB
    {9, 0x10, 14},  {9, 0x200, 13}, {9, 0x1000, 15}, {9, kAny, 12},  // vC
    {10, kAny, 16},                                                  // BvA
};

// 3330 family IC code 11 without option bits: the high option byte names the model.
struct ModelByHighRow {
  uint16_t f;
  int32_t product;
};
constexpr ModelByHighRow kModels3330BvBPlain[] = {{0x100, 19}, {0x200, 20}, {0x400, 21}};
constexpr int32_t kProduct3330BvB = 17;

// The low option bits decide before the high byte. With any of bits 12 to 14 set the result is 22,
// 23 or 24: e 0x1000 gives 22 for f 0 and 23 for f 0x200. Otherwise e 0x10 with f 0 gives 18, e
// 0x200 with f 0 gives 25, and e 0 is looked up by f. What matches nothing is 17.
int32_t Product3330BvB(uint16_t e, uint16_t f) {
  if ((e & 0x7000) != 0) {
    if (e != 0x1000) {
      return 24;
    }
    return f == 0 ? 22 : f == 0x200 ? 23 : 24;
  }
  if (e == 0x10) {
    return f != 0 ? kProduct3330BvB : 18;
  }
  if (e != 0) {
    return e == 0x200 && f == 0 ? 25 : kProduct3330BvB;
  }
  for (const ModelByHighRow& row : kModels3330BvBPlain) {
    if (row.f == f) {
      return row.product;
    }
  }
  return kProduct3330BvB;
}

// Register values as the guarded reads give them; false once one read failed.
struct RegisterReader {
  IoRequest* context;
  Adapter* adapter;
  bool ok = true;

  uint8_t Byte(uint8_t type, uint16_t address) {
    uint8_t value = 0;
    // Once a read has failed, later ones are skipped and return 0, and no later success can set
    // `ok` again.
    ok = ok && ReadRegByte(context, adapter, type, address, value) != 0;
    return value;
  }
  uint16_t Word(uint8_t type, uint16_t address) {
    uint16_t value = 0;
    ok = ok && ReadRegWord(context, adapter, type, address, value) != 0;
    return value;
  }
};

int32_t ReadProduct3320(RegisterReader& reader) {
  const uint8_t x = reader.Byte(REG_PLA, kStrapRegister);
  const uint8_t y = reader.Byte(REG_USB, kOption3320Model);
  const auto e = static_cast<uint16_t>(reader.Word(REG_USB, kOption3320Bits) & kOptionMask);
  reader.adapter->OptionBits = e;
  return Product3320(reader.adapter->IcCode, x, y, e);
}

int32_t ReadProduct3330(RegisterReader& reader) {
  const int32_t c = reader.adapter->IcCode;
  uint16_t e = 0;
  uint16_t f = 0;
  // Other IC codes read nothing and leave OptionBits alone; Product3330 has no row for them.
  if (c >= 6 && c <= 11) {
    e = static_cast<uint16_t>(reader.Word(REG_USB, kOptionLow) & kOptionMask);
    reader.adapter->OptionBits = e;
  }
  if (c == 10 || c == 11) {
    f = static_cast<uint16_t>(reader.Word(REG_USB, kOptionHigh) & kOptionHighMask);
    // The high option goes into the upper half: f 0x0200 with e 0x1000 gives 0x02001000.
    reader.adapter->OptionBits = (static_cast<uint32_t>(f) << 16) | e;
  }
  return Product3330(c, e, f);
}

// Here f is the masked low register and e the unmasked high one, the reverse of the 3330
// functions.
int32_t ReadProduct3360(RegisterReader& reader) {
  const auto f = static_cast<uint16_t>(reader.Word(REG_USB, kOptionLow) & kOptionMask);
  const uint16_t e = reader.Word(REG_USB, kOptionHigh);
  // Only the high byte of e is kept: e 0x8012 with f 0 is stored as 0x80000000.
  reader.adapter->OptionBits = (static_cast<uint32_t>(e >> 8) << 24) | f;
  const Product3360Decision decision = Product3360(reader.adapter->IcCode, f, e);
  // The mark is set here but not cleared, so an earlier 1 stays.
  if (decision.unsupportedRev) {
    reader.adapter->UnsupportedRev = 1;
  }
  return decision.product;
}

// For the 3320, 3330 and 3360 families a failed read clears the reader's `ok` and so fails the
// identification. The 3480 branch does not go through the reader.
void ReadBcdDevID(RegisterReader& reader) {
  Adapter& adapter = *reader.adapter;
  switch (adapter.Family) {
    case FAMILY_3320:
    case FAMILY_3330:
      adapter.BcdDevID = reader.Word(REG_USB, kBcdDevice3320And3330);
      break;
    case FAMILY_3360:
      adapter.BcdDevID = reader.Word(REG_USB, kBcdDevice3360);
      break;
    case FAMILY_3480: {
      uint32_t value = 0;
      // The DASH chip answers its bcdDevice only through the driver; a failure leaves 0.
      API_ReadbcdDevice(&adapter.Device, &value);
      adapter.BcdDevID = static_cast<uint16_t>(value);
      break;
    }
    default:
      break;
  }
}

int32_t ReadProduct(RegisterReader& reader) {
  switch (reader.adapter->Family) {
    case FAMILY_3480:
      return kProduct3480EPU;
    case FAMILY_3320:
      return ReadProduct3320(reader);
    case FAMILY_3330:
      return ReadProduct3330(reader);
    case FAMILY_3360:
      return ReadProduct3360(reader);
    default:
      return kNoProduct;
  }
}

}  // namespace

// The order of the tests matters: IC code 5 wins over the option bits, and 0x3000 wins over the
// table. For example x 0x08, y 1 and e 0 give 3.
int32_t Product3320(int32_t icCode, uint8_t x, uint8_t y, uint16_t e) {
  if (icCode == 5) {
    return kProduct3310B;
  }
  if (e == 0x3000) {
    return kProduct3320BPU;
  }
  const bool strapBit3 = (x & 0x08) != 0;
  for (const Model3320Row& row : kModels3320) {
    if (row.strapBit3 == strapBit3 && row.model == y) {
      return row.product;
    }
  }
  return kNoProduct;
}

// f counts only for IC code 11; the table looks at the code and e alone.
int32_t Product3330(int32_t icCode, uint16_t e, uint16_t f) {
  if (icCode == 11) {
    return Product3330BvB(e, f);
  }
  for (const Model3330Row& row : kModels3330) {
    if (row.icCode == icCode && (row.option == kAny || row.option == e)) {
      return row.product;
    }
  }
  return kNoProduct;
}

// With IC code 13 or 14, f 0x1000 and e 0x0042 give 29, and f 0 with e 0x8012 gives 28. Everything
// else is 27, marked as an unsupported revision unless f is 0 and e is at most 0xFF.
Product3360Decision Product3360(int32_t icCode, uint16_t f, uint16_t e) {
  if (icCode != 13 && icCode != 14) {
    return {kProduct3360, true};
  }
  if (f != 0) {
    if (f == 0x1000 && e < 0x100) {
      return {kProduct3360AG, false};
    }
    return {kProduct3360, true};
  }
  if (e >= 0x8000 && e <= 0x80FF) {
    return {kProductJ2500U, false};
  }
  return {kProduct3360, e > 0xFF};
}

// The brand has to match in both directions: product 28 is refused without the partner brand, and
// any other product is refused with it.
uint32_t ProductBrandRule(int32_t product, bool partnerBrand) {
  if (product == kNoProduct) {
    return E_PG_NOT_SUPPORT_NIC;
  }
  const bool partnerProduct = product == kProductJ2500U;
  if (partnerProduct != partnerBrand) {
    return E_PG_NOT_SUPPORT_NIC;
  }
  return 0;
}

uint32_t GetProductModel(IoRequest* context, Adapter* adapter) {
  RegisterReader reader{context, adapter};
  ReadBcdDevID(reader);
  const int32_t product = reader.ok ? ReadProduct(reader) : kNoProduct;
  // Tested again because ReadProduct reads registers too. After a failed read its zeros could
  // still match a row, as in the 3320 family, where all zeros mean product 2.
  if (!reader.ok) {
    return kIdentifyRegisterFailed;
  }
  // Stored before the brand rule, so a refused adapter still carries its index; after a failed
  // read the field is left unchanged.
  adapter->ProductIndex = product;
  return ProductBrandRule(product, context->PellardBrand != 0);
}
