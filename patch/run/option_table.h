// The option table: one row per option name, naming the handler that acts on it and the
// codes and flags the handler sets.
#ifndef PATCH_RUN_OPTION_TABLE_H
#define PATCH_RUN_OPTION_TABLE_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"
#include "patch/run/option_cursor.h"

struct OptionRow;

// Acts on one option; the cursor stands after the option's entry. Returns 0 or a PgResult.
using OptionHandler = uint32_t (*)(IoRequest& context, ArgCursor& cursor, const OptionRow& row);

struct OptionRow {
  const char* name;
  OptionHandler handler;
  int32_t code = 0;       // Command code, target bit, EEPROM type or family bit
  int32_t flashCode = 0;  // FlashCommand code
  uint32_t OptionFlags::*flag = nullptr;
  uint32_t OptionFlags::*alsoFlag = nullptr;
};

std::span<const OptionRow> OptionTable();

// The row whose name equals `entry` ignoring letter case; null when none does.
const OptionRow* FindOption(const char* entry);

#endif  // PATCH_RUN_OPTION_TABLE_H
