// The chip's default for each compared item. A CFG value equal to its default is written
// only when the chip's content already holds the item, so a blank chip keeps its built-in
// behaviour. Defaults depend on the family; items and chips without a row default to 0.
#ifndef PATCH_AUTOLOAD_ITEM_DEFAULTS_H
#define PATCH_AUTOLOAD_ITEM_DEFAULTS_H

#include <array>
#include <cstdint>
#include <span>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// One item's defaults for the 3320, 3330 and 3360 families, as a number (a value's bytes
// read most significant first, so LED_SEL_CFG A9 0C is 0xA90C).
struct ItemDefaultRow {
  ItemId id;
  uint32_t family3320;
  uint32_t family3330;
  uint32_t family3360;
};

std::span<const ItemDefaultRow> ItemDefaultRows();

// LED_SEL_CFG of the 3360 family: eight bytes, compared byte for byte.
inline constexpr std::array<uint8_t, 8> kLedSelCfg3360Default = {0x20, 0x02, 0x08, 0x02,
                                                                 0x02, 0x02, 0x01, 0x02};

// The default of `id` on the chip of `context` as a number (CTAPSHORT on the 3330 family is
// 1 except on IC codes 6-9).
uint32_t ItemDefaultNumber(const IoRequest& context, ItemId id);

// True when `value` (bytes as a CFG line gives them) equals the chip's default of `id`.
bool IsItemDefault(const IoRequest& context, ItemId id, std::span<const uint8_t> value);

#endif  // PATCH_AUTOLOAD_ITEM_DEFAULTS_H
