/*
 * Turns a command-style SPEC such as "chip=3,port=2" into an adapter setup. SplitSpec cuts the
 * text into a map of known keys, `chip` selects the product whose defaults fill the setup, and
 * Apply then overwrites single fields. Device path and instance ID are derived after that, and
 * ValidateAdapter judges the combined result. The kSpecKeys table serves the key check, the hints
 * in error messages and the help text, while Apply has its own branch per key.
 */
#include "diaglib/sim/station/adapter_spec.h"

#include <array>
#include <initializer_list>
#include <map>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/media_catalog.h"
#include "diaglib/sim/station/adapter_defaults.h"
#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/text_values.h"

namespace kvsim {
namespace {

// One SPEC key and the help text for its values. A new key needs a table row and also a branch in
// Apply; with only the row it would be accepted and have no effect. AdapterSpecHelp pads names to
// 10 columns, so a name must not be longer than that.
struct SpecKey {
  const char* name;
  const char* values;
};

// clang-format off
constexpr std::array<SpecKey, 21> kSpecKeys{{
  {"chip",     "a chip name below, or its number 1-29 (required)"},
  {"ic",       "IC code of the chip's revision (default: the product's usual one)"},
  {"pkg",      "packaging version"},
  {"tested",   "yes, es (engineering sample), no (untested), foreign (untested, foreign eFuse format)"},
  {"eeprom",   "none, 93c46, 93c56, 93c66, twsi128, twsi256, twsi512"},
  {"flash",    "none, or a flash ID below"},
  {"hub",      "USB hub number"},
  {"port",     "USB port number"},
  {"mac",      "12 hexadecimal digits"},
  {"vid",      "USB vendor ID (hex)"},
  {"pid",      "USB product ID (hex)"},
  {"bcd",      "bcdDevice (hex)"},
  {"driver",   "driver version (hex), or none: the version query fails"},
  {"kind",     "device kind (2: a USB network device)"},
  {"suspend",  "0, 1 or none: the driver instance's *SelectiveSuspend"},
  {"link",     "0 or 1: a LAN cable plugged in"},
  {"desc",     "adapter description"},
  {"lot",      "six-character lot code"},
  {"maxlen",   "longest transfer the driver takes, 1-4096"},
  {"path",     "device path"},
  {"instance", "PnP device instance ID"},
}};
// clang-format on

bool KnownKey(const std::string& key) {
  for (const SpecKey& k : kSpecKeys) {
    if (key == k.name) {
      return true;
    }
  }
  return false;
}

// Supplies the hint that Apply puts in brackets after a bad value.
std::string KeyValues(const std::string& key) {
  for (const SpecKey& k : kSpecKeys) {
    if (key == k.name) {
      return k.values;
    }
  }
  return {};
}

// Kept out of line: inlined string building here trips a false -Wrestrict in GCC 12.
[[gnu::noinline]] void SetError(std::string* error, std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    text.append(part);
  }
  *error = std::move(text);
}

// Splits "a=1,b=2" into a map; false on an empty pair, a pair without "=", an unknown or a
// repeated key.
bool SplitSpec(std::string_view spec, std::map<std::string, std::string>* pairs,
               std::string* error) {
  size_t start = 0;
  // The <= matters: after a trailing comma `start` equals the size, and one more round finds an
  // empty pair and rejects it. "chip=3," therefore fails, and so does an empty SPEC.
  while (start <= spec.size()) {
    const size_t comma = spec.find(',', start);
    const std::string_view pair = spec.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // The first "=" splits the pair, so a value may hold further ones, though never a comma. An
    // empty value gets through here and is left to later checks.
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      SetError(error, {"\"", pair, "\" is not key=value"});
      return false;
    }
    const std::string key(pair.substr(0, eq));
    if (!KnownKey(key)) {
      SetError(error, {"unknown key \"", key, "\""});
      return false;
    }
    // emplace leaves the existing entry alone and reports false when the key is already there.
    if (!pairs->emplace(key, std::string(pair.substr(eq + 1))).second) {
      SetError(error, {"key \"", key, "\" given twice"});
      return false;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return true;
}

// On failure *value may already hold the number that was too large, so use it only after a true
// result.
bool Number(const std::string& text, uint64_t max, uint64_t* value) {
  return ParseNumber(text, value) && *value <= max;
}

bool Hex(const std::string& text, uint64_t max, uint64_t* value) {
  return ParseHex(text, value) && *value <= max;
}

// Applies one key's value; false with `error` naming the key when the value is bad.
bool Apply(const std::string& key, const std::string& value, AdapterSetup& s, std::string* error) {
  AdapterDesc& d = s.desc;
  uint64_t n = 0;
  bool ok = true;
  if (key == "ic") {
    // The comma expression assigns and then yields true, so the field changes only when the number
    // was accepted. Several branches below use the same form.
    ok = Number(value, 15, &n) && (d.ic_code = static_cast<int>(n), true);
  } else if (key == "pkg") {
    ok = Number(value, 15, &n) && (d.packaging = static_cast<int>(n), true);
  } else if (key == "tested") {
    ok = value == "yes" || value == "es" || value == "no" || value == "foreign";
    // An unrecognised word lands on kTested here, but `ok` is already false and the caller drops
    // the setup.
    d.test_mark = value == "es"        ? TestMark::kEngineeringSample
                  : value == "no"      ? TestMark::kUntested
                  : value == "foreign" ? TestMark::kForeignFormat
                                       : TestMark::kTested;
  } else if (key == "eeprom") {
    const EepromPart* part = FindEepromPart(value);
    // Stores the catalog's own name for the part instead of the text that was typed.
    ok = part != nullptr && (d.eeprom = part->name, true);
  } else if (key == "flash") {
    const FlashPart* part = FindFlashPart(value);
    // "none" is handled apart from the catalog lookup, so it is valid even when FindFlashPart has
    // no such entry.
    ok = value == "none" ? (d.flash = "none", true)
                         : part != nullptr && (d.flash = part->name, true);
  } else if (key == "hub" || key == "port") {
    // The field is written even when the number is bad; that does no harm because ParseAdapterSpec
    // then discards its local result.
    ok = Number(value, 0xFFFF, &n);
    (key == "hub" ? d.hub : d.port) = static_cast<uint16_t>(n);
  } else if (key == "mac") {
    ok = ParseMac(value, &d.mac);
  } else if (key == "vid" || key == "pid" || key == "bcd") {
    ok = Hex(value, 0xFFFF, &n);
    (key == "vid" ? d.vid : key == "pid" ? d.pid : d.bcd_device) = static_cast<uint16_t>(n);
  } else if (key == "driver") {
    ok = value == "none" || Hex(value, UINT32_MAX, &n);
    // An empty optional is how "none" is kept, distinct from a version of 0.
    d.driver_version = value == "none" ? std::nullopt : std::optional<uint32_t>(n);
  } else if (key == "kind") {
    ok = Number(value, 0xFFFF, &n) && (d.device_kind = static_cast<uint16_t>(n), true);
  } else if (key == "suspend") {
    ok = value == "0" || value == "1" || value == "none";
    // "none" becomes an empty string, while "0" and "1" are kept as text.
    s.selective_suspend = value == "none" ? "" : value;
  } else if (key == "link") {
    ok = value == "0" || value == "1";
    d.cable_plugged = value == "1";
  } else if (key == "desc") {
    // Free text is taken as it is; ValidateAdapter checks the length and characters of this, the
    // lot code, the path and the instance ID later.
    d.description = value;
  } else if (key == "lot") {
    d.lot_code = value;
  } else if (key == "maxlen") {
    // Zero parses as a number but is refused, matching the 1 to 4096 range in ValidateAdapter.
    ok = Number(value, 4096, &n) && n > 0 && (d.max_transfer = static_cast<uint16_t>(n), true);
  } else if (key == "path") {
    d.device_path = value;
  } else if (key == "instance") {
    d.instance_id = value;
  }
  if (!ok) {
    *error = "bad value \"" + value + "\" for " + key + "= (" + KeyValues(key) + ")";
  }
  return ok;
}

}  // namespace

bool ParseAdapterSpec(std::string_view spec, size_t ordinal, AdapterSetup* setup,
                      std::string* error) {
  std::map<std::string, std::string> pairs;
  if (!SplitSpec(spec, &pairs, error)) {
    return false;
  }
  auto chip = pairs.find("chip");
  if (chip == pairs.end()) {
    *error = "chip= is required";
    return false;
  }
  const ProductModel* product = FindProduct(chip->second);
  if (product == nullptr) {
    *error = "unknown chip \"" + chip->second + "\"";
    return false;
  }
  // Work happens on a local copy, so *setup is untouched unless the whole SPEC is good. Without a
  // suspend= key, selective_suspend stays "0".
  AdapterSetup result{DefaultAdapter(*product, ordinal), "0", false};
  // Either key alone is enough to count as a given position; the other one keeps its default.
  result.position_given = pairs.count("hub") || pairs.count("port");
  // The map yields keys in alphabetical order, not as typed. The result is the same because no two
  // keys write the same field, but of several bad values the alphabetically first is reported.
  for (const auto& [key, value] : pairs) {
    if (key != "chip" && !Apply(key, value, result, error)) {
      return false;
    }
  }
  // Device path and instance ID follow VID, PID and MAC unless the SPEC fixes them.
  if (!pairs.count("path")) {
    result.desc.device_path = DefaultDevicePath(result.desc);
  }
  if (!pairs.count("instance")) {
    result.desc.instance_id = DefaultInstanceId(result.desc);
  }
  // Catches what single keys cannot show, such as an IC code the chosen product does not have.
  if (std::string problem = ValidateAdapter(result.desc); !problem.empty()) {
    *error = problem;
    return false;
  }
  *setup = std::move(result);
  return true;
}

std::string AdapterSpecHelp() {
  std::string text = "Valid SPEC keys (key=value, separated by commas):\n";
  for (const SpecKey& k : kSpecKeys) {
    const std::string_view name = k.name;
    // Lines up the second column: "ic" is followed by 8 spaces and "instance" by 2. A name longer
    // than 10 would wrap the unsigned subtraction to a huge count.
    text.append("  ").append(name).append(10 - name.size(), ' ').append(k.values).append("\n");
  }
  text.append("Chip names:\n");
  for (const ProductModel& product : Products()) {
    // The extra space lines up one-digit numbers with two-digit ones.
    text.append(product.index < 10 ? "   " : "  ")
        .append(std::to_string(product.index))
        .append(" ")
        .append(CompactName(product))
        .append("\n");
  }
  text.append("Flash IDs:\n ");
  for (const FlashPart& part : FlashParts()) {
    text.append(" ").append(part.name);
  }
  return text.append("\n");
}

}  // namespace kvsim
