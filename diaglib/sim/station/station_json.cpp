/*
 * Turns a station description into the text of station.json and back. Writing goes from the
 * station to its adapters to their faults, with the keys in a fixed order. Reading goes the same
 * way down, with one Fields object for each JSON object and one error string shared by all of
 * them. That string starts empty, keeps the first problem found, and stops further reading once it
 * is set. Defaults are filled in before the keys of the file override them, and the caller's
 * station is replaced only after the whole result has passed validation.
 */
#include "diaglib/sim/station/station_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/station/adapter_defaults.h"
#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/fault_fields.h"
#include "diaglib/sim/station/text_values.h"

namespace kvsim {
namespace {

using Json = nlohmann::ordered_json;

// clang-format off
struct TestMarkName { TestMark mark; const char* name; };
// These names are part of the file format, used for both writing and reading, so changing one
// makes existing files unreadable. A mark without a row here would be left out when writing.
constexpr TestMarkName kTestMarkNames[] = {
  {TestMark::kTested, "tested"}, {TestMark::kEngineeringSample, "engineering-sample"},
  {TestMark::kUntested, "untested"}, {TestMark::kForeignFormat, "foreign-format"},
};
// clang-format on

std::string Hex(uint32_t value, int digits) {
  // Sixteen bytes hold "0x", the eight digits of the largest value and the final null. The digits
  // argument is a minimum width: 0x81 with 4 digits gives "0x0081", and a longer value is not cut.
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The fault's kind decides which settings are written and in which order. ShownInJson can still
// leave one out, as with status_lost when it is not set.
Json FaultToJson(const FaultDesc& fault) {
  const FaultKindRow& row = FaultKindRowOf(fault.kind);
  Json j;
  j["kind"] = row.name;
  for (const FaultSetting setting : row.Settings()) {
    if (!ShownInJson(fault, setting)) {
      continue;
    }
    const std::string key(JsonKeyOf(setting));
    switch (setting) {
      case FaultSetting::kDirection:
      case FaultSetting::kEepromCommand:
        j[key] = DirectionName(fault.direction);
        break;
      case FaultSetting::kEfuseCommand:
        // Shares the direction field with the transfer and EEPROM settings but has its own words,
        // "program" in place of "write".
        j[key] = EfuseCommandName(fault.direction);
        break;
      case FaultSetting::kSpace:
        // An empty space means that the fault applies to any space.
        j[key] = fault.space ? SpaceName(*fault.space) : "any";
        break;
      case FaultSetting::kRange:
        // A range takes two keys in place of one. The width comes from the kind's row, so an
        // EEPROM word is written as "0x40" and a flash page as "0x0100".
        j["first"] = Hex(fault.first, row.range_digits);
        j["last"] = Hex(fault.last, row.range_digits);
        break;
      case FaultSetting::kBits:
        j[key] = Hex(fault.bits, 2);
        break;
      case FaultSetting::kFlip:
        j[key] = Hex(fault.flip, 4);
        break;
      case FaultSetting::kAt:
        j[key] = fault.at;
        break;
      case FaultSetting::kCount:
        j[key] = fault.count;
        break;
      case FaultSetting::kProbability:
        j[key] = fault.probability;
        break;
      case FaultSetting::kSeed:
        j[key] = fault.seed;
        break;
      case FaultSetting::kStatusLost:
        // Written as plain true, because ShownInJson lets this setting through only when it is
        // set.
        j[key] = true;
        break;
      case FaultSetting::kAfter:
        j[key] = fault.after;
        break;
    }
  }
  return j;
}

// The product index has to be valid, since the result of the lookup is dereferenced at once.
Json AdapterToJson(const AdapterDesc& d) {
  Json j;
  j["chip"] = CompactName(*ProductByIndex(d.product));
  j["ic_code"] = d.ic_code;
  j["packaging"] = d.packaging;
  for (const TestMarkName& n : kTestMarkNames) {
    if (n.mark == d.test_mark) {
      j["test_mark"] = n.name;
    }
  }
  j["eeprom"] = d.eeprom;
  j["flash"] = d.flash;
  j["hub"] = d.hub;
  j["port"] = d.port;
  j["mac"] = MacText(d.mac);
  j["vid"] = Hex(d.vid, 4);
  j["pid"] = Hex(d.pid, 4);
  j["bcd_device"] = Hex(d.bcd_device, 4);
  // null records that there is no driver version. Leaving the key out would mean something else:
  // the reader would then keep the default.
  j["driver_version"] = d.driver_version ? Json(Hex(*d.driver_version, 8)) : Json(nullptr);
  j["device_kind"] = d.device_kind;
  j["max_transfer"] = d.max_transfer;
  j["cable_plugged"] = d.cable_plugged;
  j["device_path"] = d.device_path;
  j["instance_id"] = d.instance_id;
  j["description"] = d.description;
  j["lot_code"] = d.lot_code;
  // Made an array up front, so an adapter without faults gets [] and not null, which the reader
  // would refuse as no list.
  j["faults"] = Json::array();
  for (const FaultDesc& fault : d.faults) {
    j["faults"].push_back(FaultToJson(fault));
  }
  return j;
}

// Reads the fields of one JSON object, keeping the first problem.
class Fields {
 public:
  // Holds a reference to the object and the caller's error pointer, so both must outlive it. The
  // error is not cleared here: if it already holds a problem, the new reader starts out failed.
  Fields(const Json& object, std::string where, std::string* error)
      : object_(object), where_(std::move(where)), error_(error) {
    if (!object.is_object()) {
      Fail("", "expected an object");
    }
  }

  // Looks at the shared string, so a problem found by another reader, such as that of a nested
  // fault, counts here too.
  bool ok() const { return error_->empty(); }
  // Marks the key as known even when it is absent, which is what RejectUnknownKeys relies on.
  // After a failure it returns false, so the readers below return empty values and add nothing.
  bool Has(const char* key) {
    used_.insert(key);
    return ok() && object_.contains(key);
  }

  // A missing key and a wrong type both give an empty text, but only the wrong type is a failure.
  // Callers for whom the difference matters ask Has first.
  std::string Text(const char* key) {
    if (!Has(key)) {
      return {};
    }
    const Json& v = object_[key];
    if (!v.is_string()) {
      Fail(key, "expected text");
      return {};
    }
    return v.get<std::string>();
  }

  // A JSON number or a text in decimal or 0x hexadecimal.
  uint64_t Number(const char* key, uint64_t max) {
    if (!Has(key)) {
      return 0;
    }
    const Json& v = object_[key];
    uint64_t value = 0;
    bool good = false;
    // Negative numbers, fractions and integers too large for 64 bits are not stored as unsigned by
    // the JSON library, so they end in the failure below.
    if (v.is_number_unsigned()) {
      value = v.get<uint64_t>();
      good = true;
    } else if (v.is_string()) {
      good = ParseNumber(v.get<std::string>(), &value);
    }
    // The limit is what makes the callers' narrowing casts lossless: with 0xFFFF, a hub of 65535
    // passes and 65536 is refused.
    if (!good || value > max) {
      Fail(key, "expected a number from 0 to " + std::to_string(max));
      return 0;
    }
    return value;
  }

  double Real(const char* key) {
    if (!Has(key)) {
      return 0;
    }
    // Whole numbers are accepted as well, so 1 reads as 1.0.
    if (!object_[key].is_number()) {
      Fail(key, "expected a number");
      return 0;
    }
    return object_[key].get<double>();
  }

  bool Flag(const char* key) {
    if (!Has(key)) {
      return false;
    }
    if (!object_[key].is_boolean()) {
      Fail(key, "expected true or false");
      return false;
    }
    return object_[key].get<bool>();
  }

  // Later problems are dropped, so the message names the first cause. In "adapters[0]" the key
  // "hub" gives "adapters[0].hub: ..."; at the top level it is the key alone, and without a key
  // the problem belongs to the object as a whole.
  void Fail(const std::string& key, const std::string& problem) {
    if (error_->empty()) {
      std::string name = where_;
      if (!key.empty()) {
        name += (name.empty() ? "" : ".") + key;
      }
      *error_ = name.empty() ? problem : name + ": " + problem;
    }
  }

  // Call last: a key nobody asked for is a mistake in the file.
  void RejectUnknownKeys() {
    for (const auto& item : object_.items()) {
      if (!used_.count(item.key())) {
        Fail(item.key(), "unknown key");
        return;
      }
    }
  }

 private:
  const Json& object_;
  std::string where_;
  std::string* error_;
  std::set<std::string> used_;
};

// One setting of a fault from its JSON key; the key is known to be there.
void ReadSetting(Fields& f, FaultSetting setting, FaultDesc& fault) {
  // The key is passed on as a C string, so the names that JsonKeyOf returns must end in a null
  // byte.
  const char* key = JsonKeyOf(setting).data();
  switch (setting) {
    case FaultSetting::kDirection:
    case FaultSetting::kEepromCommand:
      // When Text has already failed on the type, its message stays, because the second Fail
      // changes nothing.
      if (!ParseDirection(f.Text(key), &fault.direction)) {
        f.Fail(key, "expected read, write or any");
      }
      break;
    case FaultSetting::kEfuseCommand:
      if (!ParseEfuseCommand(f.Text(key), &fault.direction)) {
        f.Fail(key, "expected read, program or any");
      }
      break;
    case FaultSetting::kSpace:
      if (!ParseSpace(f.Text(key), &fault.space)) {
        f.Fail(key, "expected usb, pla or any");
      }
      break;
    case FaultSetting::kRange:
      break;  // "first" and "last" are read on their own
    case FaultSetting::kBits:
      fault.bits = static_cast<uint8_t>(f.Number(key, 0xFF));
      break;
    case FaultSetting::kFlip:
      fault.flip = static_cast<uint16_t>(f.Number(key, 0xFFFF));
      break;
    case FaultSetting::kAt:
      fault.at = f.Number(key, UINT64_MAX);
      break;
    case FaultSetting::kCount:
      fault.count = f.Number(key, UINT64_MAX);
      break;
    case FaultSetting::kProbability:
      fault.probability = f.Real(key);
      break;
    case FaultSetting::kSeed:
      fault.seed = f.Number(key, UINT64_MAX);
      break;
    case FaultSetting::kStatusLost:
      fault.status_lost = f.Flag(key);
      break;
    case FaultSetting::kAfter:
      fault.after = f.Number(key, UINT64_MAX);
      break;
  }
}

// The kind is read first because its row decides which other keys may appear; a setting that
// belongs to another kind is reported as an unknown key.
FaultDesc FaultFromJson(const Json& j, const std::string& where, std::string* error) {
  Fields f(j, where, error);
  FaultDesc fault;
  const FaultKindRow* row = FaultKindNamed(f.Text("kind"));
  if (row == nullptr) {
    if (f.ok()) {
      f.Fail("kind", "expected " + FaultKindNames());
    }
    return fault;
  }
  fault.kind = row->kind;
  for (const FaultSetting setting : row->Settings()) {
    if (setting == FaultSetting::kRange) {
      // Set before the keys are read, so a range without "last" runs up to the highest value the
      // kind allows.
      fault.last = row->range_last;
      if (f.Has("first")) {
        fault.first = static_cast<uint16_t>(f.Number("first", row->range_last));
      }
      if (f.Has("last")) {
        fault.last = static_cast<uint16_t>(f.Number("last", row->range_last));
      }
    } else if (f.Has(JsonKeyOf(setting).data())) {
      // Only settings present in the file are read; the others keep the defaults of FaultDesc.
      ReadSetting(f, setting, fault);
    }
  }
  if (!row->ignored_json_key.empty()) {
    // Called only to mark the key as known. This is how a flash-busy fault with a count still
    // opens, with the count ignored.
    f.Has(row->ignored_json_key.data());
  }
  f.RejectUnknownKeys();
  if (f.ok()) {
    // Checks how the settings fit together, which makes sense only when each one was read well.
    // The message names the fault and no key, as in "adapters[0].faults[2]: ...".
    if (std::string problem = ValidateFault(fault); !problem.empty()) {
      f.Fail("", problem);
    }
  }
  return fault;
}

// Expects an adapter already filled with its chip's defaults and changes only what the file
// mentions.
void ReadChip(Fields& f, AdapterDesc& d) {
  if (f.Has("ic_code")) {
    d.ic_code = static_cast<int>(f.Number("ic_code", 15));
  }
  if (f.Has("packaging")) {
    d.packaging = static_cast<int>(f.Number("packaging", 15));
  }
  if (f.Has("test_mark")) {
    const std::string mark = f.Text("test_mark");
    bool found = false;
    for (const TestMarkName& n : kTestMarkNames) {
      if (mark == n.name) {
        d.test_mark = n.mark;
        found = true;
      }
    }
    if (!found) {
      f.Fail("test_mark", "expected tested, engineering-sample, untested or foreign-format");
    }
  }
  if (f.Has("eeprom")) {
    d.eeprom = f.Text("eeprom");
  }
  if (f.Has("flash")) {
    d.flash = f.Text("flash");
  }
}

// Takes the JSON object beside its reader because the driver version needs a look at the raw
// value: null is a valid answer there, and Number would refuse it.
void ReadHostFacts(Fields& f, AdapterDesc& d, const Json& j) {
  if (f.Has("hub")) {
    d.hub = static_cast<uint16_t>(f.Number("hub", 0xFFFF));
  }
  if (f.Has("port")) {
    d.port = static_cast<uint16_t>(f.Number("port", 0xFFFF));
  }
  if (f.Has("mac") && !ParseMac(f.Text("mac"), &d.mac)) {
    f.Fail("mac", "expected 12 hexadecimal digits");
  }
  if (f.Has("vid")) {
    d.vid = static_cast<uint16_t>(f.Number("vid", 0xFFFF));
  }
  if (f.Has("pid")) {
    d.pid = static_cast<uint16_t>(f.Number("pid", 0xFFFF));
  }
  if (f.Has("bcd_device")) {
    d.bcd_device = static_cast<uint16_t>(f.Number("bcd_device", 0xFFFF));
  }
  if (f.Has("driver_version")) {
    // Three cases differ here: an absent key keeps the default, null removes the version, and a
    // number sets it.
    if (j["driver_version"].is_null()) {
      d.driver_version.reset();
    } else {
      d.driver_version = static_cast<uint32_t>(f.Number("driver_version", UINT32_MAX));
    }
  }
  if (f.Has("device_kind")) {
    d.device_kind = static_cast<uint16_t>(f.Number("device_kind", 0xFFFF));
  }
  if (f.Has("max_transfer")) {
    d.max_transfer = static_cast<uint16_t>(f.Number("max_transfer", 0xFFFF));
  }
  if (f.Has("cable_plugged")) {
    d.cable_plugged = f.Flag("cable_plugged");
  }
  if (f.Has("description")) {
    d.description = f.Text("description");
  }
  if (f.Has("lot_code")) {
    d.lot_code = f.Text("lot_code");
  }
  // The device path and instance ID follow VID, PID and MAC unless the file fixes them.
  d.device_path = f.Has("device_path") ? f.Text("device_path") : DefaultDevicePath(d);
  // Both defaults are computed from the adapter as it stands, so these steps must stay behind the
  // reading of VID, PID and MAC.
  d.instance_id = f.Has("instance_id") ? f.Text("instance_id") : DefaultInstanceId(d);
}

// After a failure the returned adapter is empty or partly filled; the caller has to look at the
// error before using it.
AdapterDesc AdapterFromJson(const Json& j, size_t ordinal, std::string* error) {
  const std::string where = "adapters[" + std::to_string(ordinal) + "]";
  Fields f(j, where, error);
  if (!f.ok()) {
    return {};
  }
  if (!f.Has("chip")) {
    f.Fail("chip", "missing");
    return {};
  }
  const std::string chip = f.Text("chip");
  const ProductModel* product = FindProduct(chip);
  if (product == nullptr) {
    f.Fail("chip", "unknown chip \"" + chip + "\"");
    return {};
  }
  // The ordinal goes into the defaults, so adapters that give only a chip can still be told apart.
  AdapterDesc d = DefaultAdapter(*product, ordinal);
  ReadChip(f, d);
  ReadHostFacts(f, d, j);
  if (f.Has("faults")) {
    const Json& faults = j["faults"];
    if (!faults.is_array()) {
      f.Fail("faults", "expected a list");
    }
    // Each fault reports into the same error string, so f.ok() ends the loop at the first bad
    // fault.
    for (size_t i = 0; f.ok() && faults.is_array() && i < faults.size(); ++i) {
      d.faults.push_back(
          FaultFromJson(faults[i], where + ".faults[" + std::to_string(i) + "]", error));
    }
  }
  f.RejectUnknownKeys();
  return d;
}

}  // namespace

std::string StationToText(const StationDesc& station) {
  Json j;
  j["format"] = kStationFormat;
  j["adapters"] = Json::array();
  for (const AdapterDesc& adapter : station.adapters) {
    j["adapters"].push_back(AdapterToJson(adapter));
  }
  return j.dump(2) + "\n";
}

// The output is assigned only at the very end, so a failed call leaves the caller's description as
// it was. The error is cleared first because an empty string is the sign of success throughout.
bool StationFromText(std::string_view text, StationDesc* station, std::string* error) {
  error->clear();
  Json j;
  try {
    // Syntax errors count bytes from 1, while TextPosition takes an offset from 0: byte 20 becomes
    // offset 19. A count of 0 is kept at 0 so that the subtraction cannot wrap around.
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    *error = "not valid JSON (" + TextPosition(text, e.byte > 0 ? e.byte - 1 : 0) + ")";
    return false;
  } catch (const Json::out_of_range&) {  // a number like 1E400 stops the parser this way
    *error = "not valid JSON (a number out of range)";
    return false;
  }
  Fields f(j, "", error);
  // A missing format reads as 0 and is refused like a wrong one. A format of 7 gets the message
  // about the expected format, one above 1000 the message about the range.
  if (f.ok() && f.Number("format", 1000) != kStationFormat) {
    f.Fail("format", "expected format " + std::to_string(kStationFormat));
  }
  // Has must come before the lookup: it marks the key as known, and indexing a missing key of this
  // non-const object would add it.
  if (f.ok() && (!f.Has("adapters") || !j["adapters"].is_array())) {
    f.Fail("adapters", "expected a list of adapters");
  }
  if (!f.ok()) {
    return false;
  }
  // An unknown key at the top sets the error, which keeps the loop below from starting.
  f.RejectUnknownKeys();
  StationDesc result;
  for (size_t i = 0; error->empty() && i < j["adapters"].size(); ++i) {
    result.adapters.push_back(AdapterFromJson(j["adapters"][i], i, error));
  }
  // Runs last because it judges the complete list, and only when every adapter was read without a
  // problem.
  if (error->empty()) {
    *error = ValidateStation(result);
  }
  if (!error->empty()) {
    return false;
  }
  *station = std::move(result);
  return true;
}

}  // namespace kvsim
