/*
 * Turns the key=value text of one simulated adapter into an AdapterSetup, and prints the help for
 * that text. ParseAdapterSpec first splits the text into a map, then looks up the chip, fills a
 * working setup with that product's defaults and lets the setter of each given key overwrite its
 * field. Identifiers that were not given are then derived from the final IDs, and ValidateAdapter
 * judges the finished description. The key table drives the splitter, the setters, the error
 * messages and the help, so a new key needs just a row there. The caller's setup is written on
 * success alone.
 */
#include "diaglib/sim/station/adapter_text.h"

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

// Reads *value only after a successful parse, so the order of the two tests matters. The limit
// itself is accepted: with a limit of 15, 15 passes and 16 fails.
bool Number(const std::string& text, uint64_t max, uint64_t* value) {
  return ParseNumber(text, value) && *value <= max;
}

bool Hex(const std::string& text, uint64_t max, uint64_t* value) {
  return ParseHex(text, value) && *value <= max;
}

// Parses into 64 bits and narrows only after the limit check, so an oversized number is refused
// instead of wrapping. The limit must fit T, because the cast does not check it again. On failure
// the field keeps its old value.
template <typename T>
bool SetNumber(const std::string& text, uint64_t max, T* field) {
  uint64_t n = 0;
  if (!Number(text, max, &n)) {
    return false;
  }
  *field = static_cast<T>(n);
  return true;
}

// The limit is the largest 16-bit value, so a fifth significant digit is refused: FFFF passes and
// 12345 does not.
bool SetHex16(const std::string& text, uint16_t* field) {
  uint64_t n = 0;
  if (!Hex(text, 0xFFFF, &n)) {
    return false;
  }
  *field = static_cast<uint16_t>(n);
  return true;
}

bool SetTestMark(const std::string& v, AdapterSetup& s) {
  struct Mark {
    const char* text;
    TestMark mark;
  };
  static constexpr Mark kMarks[] = {{"yes", TestMark::kTested},
                                    {"es", TestMark::kEngineeringSample},
                                    {"no", TestMark::kUntested},
                                    {"foreign", TestMark::kForeignFormat}};
  // The words are compared exactly, so "ES" is refused although "es" is known.
  for (const Mark& m : kMarks) {
    if (v == m.text) {
      s.desc.test_mark = m.mark;
      return true;
    }
  }
  return false;
}

// Stores the catalog's spelling rather than the user's, so 93C56 ends up as 93c56. The comma
// operator does the assignment only when a part was found and makes the whole expression true.
bool SetEeprom(const std::string& v, AdapterSetup& s) {
  const EepromPart* part = FindEepromPart(v);
  return part != nullptr && (s.desc.eeprom = part->name, true);
}

bool SetFlash(const std::string& v, AdapterSetup& s) {
  // The word for no flash is settled here, before the catalog is asked; other values must name a
  // catalog part and are stored in its spelling.
  if (v == "none") {
    s.desc.flash = "none";
    return true;
  }
  const FlashPart* part = FindFlashPart(v);
  return part != nullptr && (s.desc.flash = part->name, true);
}

bool SetDriver(const std::string& v, AdapterSetup& s) {
  uint64_t n = 0;
  if (v == "none") {
    // An empty optional, not version 0, stands for a version query that fails.
    s.desc.driver_version.reset();
    return true;
  }
  return Hex(v, UINT32_MAX, &n) && (s.desc.driver_version = static_cast<uint32_t>(n), true);
}

bool SetSuspend(const std::string& v, AdapterSetup& s) {
  // The field is written before the value is checked. A refused value goes no further, because
  // ParseAdapterSpec then drops its working setup.
  s.selective_suspend = v == "none" ? "" : v;
  return v == "0" || v == "1" || v == "none";
}

bool SetLink(const std::string& v, AdapterSetup& s) {
  s.desc.cable_plugged = v == "1";
  return v == "0" || v == "1";
}

bool SetMaxTransfer(const std::string& v, AdapterSetup& s) {
  // Zero passes the upper limit and is stored before the second test refuses it, so the accepted
  // range is 1 to 4096.
  return SetNumber(v, 4096, &s.desc.max_transfer) && s.desc.max_transfer > 0;
}

// One row of the key table. The setter is a plain function pointer, which named functions and
// lambdas without captures both fit. The table's declared size must match its rows: a spare
// element would have a null name, which FindKey would compare.
struct SpecKey {
  const char* name;
  const char* values;
  // The chip row's setter accepts any value, since ParseAdapterSpec has already resolved the chip
  // before the setters run.
  bool (*set)(const std::string& value, AdapterSetup& setup);  // false: bad value
};

// clang-format off
constexpr std::array<SpecKey, 21> kSpecKeys{{
  {"chip",     "a chip name below, or its number 1-29 (required)",
   [](const std::string&, AdapterSetup&) { return true; }},
  {"ic",       "IC code of the chip's revision (default: the product's usual one)",
   [](const std::string& v, AdapterSetup& s) { return SetNumber(v, 15, &s.desc.ic_code); }},
  {"pkg",      "packaging version",
   [](const std::string& v, AdapterSetup& s) { return SetNumber(v, 15, &s.desc.packaging); }},
  {"tested",   "yes, es (engineering sample), no (untested), foreign (untested, foreign eFuse format)",
   SetTestMark},
  {"eeprom",   "none, 93c46, 93c56, 93c66, twsi128, twsi256, twsi512", SetEeprom},
  {"flash",    "none, or a flash ID below", SetFlash},
  {"hub",      "USB hub number",
   [](const std::string& v, AdapterSetup& s) { return SetNumber(v, 0xFFFF, &s.desc.hub); }},
  {"port",     "USB port number",
   [](const std::string& v, AdapterSetup& s) { return SetNumber(v, 0xFFFF, &s.desc.port); }},
  {"mac",      "12 hexadecimal digits",
   [](const std::string& v, AdapterSetup& s) { return ParseMac(v, &s.desc.mac); }},
  {"vid",      "USB vendor ID (hex)",
   [](const std::string& v, AdapterSetup& s) { return SetHex16(v, &s.desc.vid); }},
  {"pid",      "USB product ID (hex)",
   [](const std::string& v, AdapterSetup& s) { return SetHex16(v, &s.desc.pid); }},
  {"bcd",      "bcdDevice (hex)",
   [](const std::string& v, AdapterSetup& s) { return SetHex16(v, &s.desc.bcd_device); }},
  {"driver",   "driver version (hex), or none: the version query fails", SetDriver},
  {"kind",     "device kind (2: a USB network device)",
   [](const std::string& v, AdapterSetup& s) { return SetNumber(v, 0xFFFF, &s.desc.device_kind); }},
  {"suspend",  "0, 1 or none: the driver instance's *SelectiveSuspend", SetSuspend},
  {"link",     "0 or 1: a LAN cable plugged in", SetLink},
  {"desc",     "adapter description",
   [](const std::string& v, AdapterSetup& s) { return s.desc.description = v, true; }},
  {"lot",      "six-character lot code",
   [](const std::string& v, AdapterSetup& s) { return s.desc.lot_code = v, true; }},
  {"maxlen",   "longest transfer the driver takes, 1-4096", SetMaxTransfer},
  {"path",     "device path",
   [](const std::string& v, AdapterSetup& s) { return s.desc.device_path = v, true; }},
  {"instance", "PnP device instance ID",
   [](const std::string& v, AdapterSetup& s) { return s.desc.instance_id = v, true; }},
}};
// clang-format on

const SpecKey* FindKey(std::string_view name) {
  // Key names are compared exactly, case included. The returned pointer refers to the constant
  // table and stays valid.
  for (const SpecKey& k : kSpecKeys) {
    if (name == k.name) {
      return &k;
    }
  }
  return nullptr;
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
  // The test is <= so that an empty rest is still examined: both an empty text and the end of
  // "hub=1," yield an empty pair, which is refused.
  while (start <= spec.size()) {
    const size_t comma = spec.find(',', start);
    const std::string_view pair = spec.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Only the first "=" separates, so a value may itself contain one. An empty value, as in
    // "hub=", passes here and is left to the key's setter.
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      SetError(error, {"\"", pair, "\" is not key=value"});
      return false;
    }
    const std::string key(pair.substr(0, eq));
    if (FindKey(key) == nullptr) {
      SetError(error, {"unknown key \"", key, "\""});
      return false;
    }
    // emplace does not replace an existing entry, and its false result is what reveals a repeated
    // key.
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
  // The chip is resolved before other values are looked at, since the defaults they overwrite
  // depend on the product. An unknown chip is therefore reported ahead of a bad value.
  const ProductModel* product = FindProduct(chip->second);
  if (product == nullptr) {
    *error = "unknown chip \"" + chip->second + "\"";
    return false;
  }
  // Works on a local copy, so a failure further down leaves the caller's setup as it was. The "0"
  // is the selective suspend value used when suspend= is not given.
  AdapterSetup result{DefaultAdapter(*product, ordinal), "0", false};
  // Records that a position was written, even one equal to the default, which could not be told
  // from the description afterwards.
  result.position_given = pairs.count("hub") || pairs.count("port");
  // The map runs in alphabetical order of keys, not in the order of the text: with both pid=zz and
  // bcd=zz the message is about bcd. No setter may therefore rely on another having run before it.
  for (const auto& [key, value] : pairs) {
    // Needs no null check, because SplitSpec let only known keys into the map.
    const SpecKey* k = FindKey(key);
    if (!k->set(value, result)) {
      SetError(error, {"bad value \"", value, "\" for ", key, "= (", k->values, ")"});
      return false;
    }
  }
  // Device path and instance ID follow VID, PID and MAC unless the adapter text fixes them.
  if (!pairs.count("path")) {
    result.desc.device_path = DefaultDevicePath(result.desc);
  }
  if (!pairs.count("instance")) {
    result.desc.instance_id = DefaultInstanceId(result.desc);
  }
  // The setters check one value at a time; rules between fields are checked here. For example,
  // ic=8 passes its limit of 15 but is refused for a KVL3330vA.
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
    // Pads names to a column of ten, so "chip" gets six spaces. A key name must not be longer than
    // ten characters, or the unsigned subtraction wraps to a huge count.
    text.append("  ").append(name).append(10 - name.size(), ' ').append(k.values).append("\n");
  }
  text.append("Chip names:\n");
  for (const ProductModel& product : Products()) {
    // One more space before a single digit lines the numbers up on the right.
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
