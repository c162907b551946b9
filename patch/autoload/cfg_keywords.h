// What each keyword of a CFG line does: reads its value by the keyword's rule and keeps or
// drops its item (the default rule: a value equal to the chip's default is kept only when
// the chip's content already holds the item), or checks the node-ID range.
#ifndef PATCH_AUTOLOAD_CFG_KEYWORDS_H
#define PATCH_AUTOLOAD_CFG_KEYWORDS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "patch/autoload/cfg_reader.h"
#include "patch/base/config_item.h"

using CfgKeywordHandler = uint32_t (*)(IoRequest* context, Adapter* adapter, CfgReadState& state,
                                       ConfigItem& item, ItemId id, std::string_view value);

struct CfgKeywordRow {
  ItemId id;
  CfgKeywordHandler handler;
};

// One row per item a line may name; items without a row are accepted and ignored.
std::span<const CfgKeywordRow> CfgKeywordRows();

// Processes one counted line naming `id` (`value` is the text after '=' without a comment).
// 0 or a PgResult code; the caller reports the line.
uint32_t ProcessCfgKeyword(IoRequest* context, Adapter* adapter, CfgReadState& state, ItemId id,
                           std::string_view value);

// Keeps `stored` in `item` unless `value` equals the chip's default of `id` and the chip's
// content does not hold the item; then the item is dropped.
void KeepUnlessDefault(const IoRequest& context, const CfgReadState& state, ConfigItem& item,
                       ItemId id, std::span<const uint8_t> value, std::span<const uint8_t> stored);

#endif  // PATCH_AUTOLOAD_CFG_KEYWORDS_H
