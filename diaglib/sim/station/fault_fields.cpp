/*
 * Holds the constant tables that say which settings a fault kind has and which keys they go by,
 * with the lookups over them. A codec finds the row of a kind by name or value, walks its
 * settings, asks for the key of each one and, when writing, whether the setting is to be shown.
 * The tables are never changed, so the pointers, references and views handed out stay valid.
 */
#include "diaglib/sim/station/fault_fields.h"

namespace kvsim {
namespace {

using S = FaultSetting;
using K = FaultKind;

// clang-format off
constexpr FaultKindRow kRows[] = {
    {K::kTransfer, "transfer", "addr", 4, 0xFFFF,
     {S::kDirection, S::kSpace, S::kRange, S::kAt, S::kCount, S::kProbability, S::kSeed,
      S::kStatusLost}, 8, ""},
    {K::kUnplug, "unplug", "", 0, 0, {S::kAfter}, 1, ""},
    {K::kEfuseBusy, "efuse-busy", "", 0, 0, {S::kEfuseCommand}, 1, ""},
    {K::kEfuseUnburnable, "efuse-unburnable", "pos", 4, 0xFFFF, {S::kRange, S::kBits}, 2, ""},
    {K::kEfuseWeak, "efuse-weak", "pos", 4, 0xFFFF, {S::kRange, S::kBits}, 2, ""},
    {K::kEfuseBurnLost, "efuse-burn-lost", "", 0, 0, {S::kAt, S::kCount}, 2, ""},
    {K::kBusy, "busy", "addr", 4, 0xFFFF, {S::kSpace, S::kRange}, 2, ""},
    {K::kEepromBusy, "eeprom-busy", "", 0, 0, {S::kEepromCommand}, 1, ""},
    {K::kEepromWrong, "eeprom-wrong", "word", 2, kEepromLastWord,
     {S::kRange, S::kCount, S::kFlip}, 3, ""},
    {K::kEepromLost, "eeprom-lost", "word", 2, kEepromLastWord, {S::kRange, S::kCount}, 2, ""},
    {K::kFlashProgram, "flash-program", "page", 4, 0xFFFF, {S::kRange, S::kAt, S::kCount}, 3, ""},
    {K::kFlashBusy, "flash-busy", "", 0, 0, {S::kAt}, 1, "count"},
    {K::kFlashStatusLost, "flash-status-lost", "", 0, 0, {S::kAt, S::kCount}, 2, ""},
    {K::kFlashProtected, "flash-protected", "", 0, 0, {}, 0, ""},
};
// clang-format on

struct SettingKeys {
  // One setting with its key in each form. Two settings may share a key, as "cmd" and "bits" do,
  // as long as no row lists both: a reader takes the first setting in the row whose key matches.
  FaultSetting setting;
  std::string_view text;
  std::string_view json;
};

// The text key of the range is empty because it differs by kind and comes from the row, as "addr"
// or "page" for example.
constexpr SettingKeys kKeys[] = {
    {S::kDirection, "dir", "direction"},
    {S::kEfuseCommand, "cmd", "command"},
    {S::kEepromCommand, "cmd", "command"},
    {S::kSpace, "space", "space"},
    {S::kRange, "", "first"},
    {S::kBits, "bits", "bits"},
    {S::kFlip, "bits", "bits"},
    {S::kAt, "at", "at"},
    {S::kCount, "count", "count"},
    {S::kProbability, "p", "probability"},
    {S::kSeed, "seed", "seed"},
    {S::kStatusLost, "lost", "status_lost"},
    {S::kAfter, "after", "after"},
};

const SettingKeys& KeysOf(FaultSetting setting) {
  for (const SettingKeys& keys : kKeys) {
    if (keys.setting == setting) {
      return keys;
    }
  }
  // Each setting has an entry above, so this is not reached today. A new setting without an entry
  // would silently get the keys of the direction.
  return kKeys[0];
}

}  // namespace

std::span<const FaultKindRow> FaultKindRows() {
  return kRows;
}

// Null for an unknown name; the comparison is exact, so "Busy" is not found.
const FaultKindRow* FaultKindNamed(std::string_view name) {
  for (const FaultKindRow& row : kRows) {
    if (row.name == name) {
      return &row;
    }
  }
  return nullptr;
}

const FaultKindRow& FaultKindRowOf(FaultKind kind) {
  for (const FaultKindRow& row : kRows) {
    if (row.kind == kind) {
      return row;
    }
  }
  // A kind without a row is treated as a transfer fault, so a new kind needs its row before it is
  // used.
  return kRows[0];
}

std::string FaultKindNames() {
  std::string names;
  const size_t count = std::size(kRows);
  for (size_t i = 0; i < count; ++i) {
    // The test for the first name comes before the one for the last, so a single name would get no
    // separator. Names in between are joined by commas and the last by "or".
    names += i == 0 ? "" : i + 1 == count ? " or " : ", ";
    names += kRows[i].name;
  }
  return names;
}

std::string_view JsonKeyOf(FaultSetting setting) {
  return KeysOf(setting).json;
}

std::string_view TextKeyOf(const FaultKindRow& row, FaultSetting setting) {
  return setting == S::kRange ? row.range_key : KeysOf(setting).text;
}

bool ShownInText(const FaultDesc& fault, FaultSetting setting) {
  switch (setting) {
    case S::kCount:
      // A transfer fault with p=0.5 shows p and seed and hides its count; with p=0 it is the other
      // way round. Other kinds always show a count they have.
      return fault.kind != K::kTransfer || fault.probability <= 0;
    case S::kProbability:
    case S::kSeed:
      return fault.probability > 0;
    case S::kStatusLost:
      return fault.status_lost;
    default:
      return true;
  }
}

bool ShownInJson(const FaultDesc& fault, FaultSetting setting) {
  // Unlike the text, JSON writes count, probability and seed side by side.
  return setting != S::kStatusLost || fault.status_lost;
}

}  // namespace kvsim
