/*
 * Joins ArgCursor to the number converters; an entry is used up even when its text is refused.
 */
#include "patch/run/option_cursor.h"

#include "patch/base/hex.h"

std::optional<uint32_t> TakeHex(ArgCursor& cursor, unsigned bits) {
  char* text = cursor.Take();
  if (text == nullptr) {
    return std::nullopt;
  }
  HexToUpper(text);
  return HexToValue(text, bits);
}

std::optional<uint32_t> TakeDecimal(ArgCursor& cursor) {
  return DecimalToValue(cursor.Take());
}
