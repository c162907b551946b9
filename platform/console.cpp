#include "platform/console.h"

#include <array>

namespace {

struct ColorRow {
  uint16_t attribute;
  std::string_view sequence;
};

// Normal is the terminal's own default rather than a forced white, so a light
// background stays readable.
constexpr std::array<ColorRow, 5> kColorTable{{
    {kColorRed, "\x1b[31m"},
    {kColorBrightRed, "\x1b[1;91m"},
    {kColorYellow, "\x1b[93m"},
    {kColorDarkYellow, "\x1b[33m"},
    {kColorNormal, "\x1b[0m"},
}};

}  // namespace

std::string_view ColorSequence(uint16_t attribute) {
  for (const ColorRow& row : kColorTable) {
    if (row.attribute == attribute) {
      return row.sequence;
    }
  }
  return {};
}

bool ShouldUseColor(bool isTerminal, const char* noColorValue) {
  return isTerminal && noColorValue == nullptr;
}
