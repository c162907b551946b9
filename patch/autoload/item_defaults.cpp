/*
 * Looks up an item's default for the chip's family and compares a configured value with it. Values
 * of up to four bytes are compared as numbers, while the 3360 LED setting is too long for that and
 * is compared as bytes.
 */
#include "patch/autoload/item_defaults.h"

#include <algorithm>

namespace {

constexpr uint32_t kLedSelCfg16 = 0xA90C;

constexpr ItemDefaultRow kItemDefaultRows[] = {
    // 3360: compared as kLedSelCfg3360Default instead.
    {ItemId::LedSelCfg, kLedSelCfg16, kLedSelCfg16, 0},
    {ItemId::LinkCapa, 4, 6, 6},
    {ItemId::LpmEn, 1, 0, 0},
    {ItemId::CTapShort, 0, 1, 0},
    {ItemId::TxPolSwap, 0, 0, 0x50},
};

bool HasFamily(const IoRequest& context, uint32_t family) {
  return (context.FamilyBits & family) != 0;
}

bool CTapShortIcException(const IoRequest& context) {
  return context.IcCode >= 6 && context.IcCode <= 9;
}

}  // namespace

std::span<const ItemDefaultRow> ItemDefaultRows() {
  return kItemDefaultRows;
}

uint32_t ItemDefaultNumber(const IoRequest& context, ItemId id) {
  const auto* row = std::find_if(std::begin(kItemDefaultRows), std::end(kItemDefaultRows),
                                 [id](const ItemDefaultRow& r) { return r.id == id; });
  if (row == std::end(kItemDefaultRows)) {
    return 0;
  }
  // The first matching family wins, in the order 3320, 3330, 3360.
  if (HasFamily(context, FAMILY_3320)) {
    return row->family3320;
  }
  if (HasFamily(context, FAMILY_3330)) {
    return id == ItemId::CTapShort && CTapShortIcException(context) ? 0 : row->family3330;
  }
  if (HasFamily(context, FAMILY_3360)) {
    return row->family3360;
  }
  return 0;
}

bool IsItemDefault(const IoRequest& context, ItemId id, std::span<const uint8_t> value) {
  // Leaving out the other two families keeps the same precedence as ItemDefaultNumber.
  if (id == ItemId::LedSelCfg && HasFamily(context, FAMILY_3360) &&
      !HasFamily(context, FAMILY_3320 | FAMILY_3330)) {
    return std::ranges::equal(value, kLedSelCfg3360Default);
  }
  // A fifth byte would shift the first one out of the 32-bit number and could give a false match.
  if (value.size() > 4) {
    return false;
  }
  uint32_t number = 0;
  for (uint8_t byte : value) {
    // A9 0C gives 0xA9, then 0xA90C. An empty value stays 0.
    number = (number << 8) | byte;
  }
  return number == ItemDefaultNumber(context, id);
}
