/*
 * Converts a fault between its command line text and a FaultDesc, in both directions. The kind's
 * name selects a FaultKindRow, and that row decides which keys are accepted, how they are spelled
 * and in which order they are written. ParseFaultSpec fills a local fault key by key, validates it
 * as a whole and only then hands it over; FaultSpecText walks the same row the other way.
 * ParseSetting and SettingText are counterparts, so a change to the form of a value has to be made
 * in both.
 */
#include "diaglib/sim/station/fault_text.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/fault_fields.h"
#include "diaglib/sim/station/text_values.h"

namespace kvsim {
namespace {

// Accepts one address or two joined by a dash: "E612" gives E612 for both ends, "E612-E614" gives
// the two. Without a dash, find returns npos and substr takes the whole text.
bool ParseAddressRange(std::string_view text, FaultDesc* fault) {
  const size_t dash = text.find('-');
  uint64_t first = 0;
  uint64_t last = 0;
  if (!ParseHex(text.substr(0, dash), &first)) {
    return false;
  }
  last = first;
  if (dash != std::string_view::npos && !ParseHex(text.substr(dash + 1), &last)) {
    return false;
  }
  // Checked before the casts, which would otherwise cut 1E612 down to E612.
  if (first > 0xFFFF || last > 0xFFFF) {
    return false;
  }
  fault->first = static_cast<uint16_t>(first);
  fault->last = static_cast<uint16_t>(last);
  return true;
}

bool ParseProbability(const std::string& text, double* p) {
  char* end = nullptr;
  *p = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "0.5x" is caught by comparing the end.
  // Empty text needs its own test, because there the end equals the start and the comparison would
  // hold.
  return !text.empty() && end == text.c_str() + text.size();
}

// The shortest text that reads back as the same probability: a fault shown can be given again
// and fails the same transfers.
std::string ProbabilityText(double p) {
  char text[32];
  // Seventeen significant digits are enough for any double to read back exactly, so the loop ends
  // with a faithful text at the latest there. 0.1 is done at six digits, while one third needs
  // sixteen.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, p);
    if (std::strtod(text, nullptr) == p) {
      break;
    }
  }
  return text;
}

// Zero is how the fault stores "ever", so a typed 0 is refused rather than taken to mean without
// end.
bool ParseCount(const std::string& value, uint64_t* count) {
  if (value == "ever") {
    *count = 0;
    return true;
  }
  return ParseNumber(value, count) && *count > 0;
}

// Zero is refused because a mask without bits would select nothing. The limit must fit T, since
// the value is narrowed after the check.
template <typename T>
bool ParseHexUpTo(const std::string& value, uint64_t max, T* out) {
  uint64_t n = 0;
  if (!ParseHex(value, &n) || n == 0 || n > max) {
    return false;
  }
  *out = static_cast<T>(n);
  return true;
}

// The value of one setting, as the text gives it.
bool ParseSetting(FaultSetting setting, const std::string& value, FaultDesc* f) {
  // The switch has no default, so a compiler that warns about unhandled enumerators points out a
  // new setting here. Both command settings are stored in the direction field and differ only in
  // the words they accept.
  switch (setting) {
    case FaultSetting::kDirection:
    case FaultSetting::kEepromCommand:
      return ParseDirection(value, &f->direction);
    case FaultSetting::kEfuseCommand:
      return ParseEfuseCommand(value, &f->direction);
    case FaultSetting::kSpace:
      return ParseSpace(value, &f->space);
    case FaultSetting::kRange:
      return ParseAddressRange(value, f);
    case FaultSetting::kBits:
      return ParseHexUpTo(value, 0xFF, &f->bits);
    case FaultSetting::kFlip:
      return ParseHexUpTo(value, 0xFFFF, &f->flip);
    case FaultSetting::kAt:
      return ParseNumber(value, &f->at);
    case FaultSetting::kCount:
      return ParseCount(value, &f->count);
    case FaultSetting::kProbability:
      return ParseProbability(value, &f->probability);
    case FaultSetting::kSeed:
      return ParseNumber(value, &f->seed);
    case FaultSetting::kStatusLost:
      // "status" is the one accepted value; the flag is false after any other, and that false is
      // also the result.
      f->status_lost = value == "status";
      return f->status_lost;
    case FaultSetting::kAfter:
      return ParseNumber(value, &f->after);
  }
  return false;
}

// One key=value of a fault of `row`'s kind.
bool ApplyKey(const FaultKindRow& row, std::string_view key, const std::string& value,
              FaultDesc* f) {
  // Searches just the settings of this kind, so a key that belongs to another kind is refused:
  // "unplug,at=2" fails because unplug has only "after". It also settles which setting a shared
  // key means, such as "cmd" for eFuse or EEPROM.
  for (const FaultSetting setting : row.Settings()) {
    if (TextKeyOf(row, setting) == key) {
      return ParseSetting(setting, value, f);
    }
  }
  return false;
}

// The value of one setting, as the text shows it.
std::string SettingText(const FaultKindRow& row, FaultSetting setting, const FaultDesc& f) {
  char text[32];
  switch (setting) {
    case FaultSetting::kDirection:
    case FaultSetting::kEepromCommand:
      return DirectionName(f.direction);
    case FaultSetting::kEfuseCommand:
      return EfuseCommandName(f.direction);
    case FaultSetting::kSpace:
      // An unset space means the fault matches either one.
      return f.space ? SpaceName(*f.space) : "any";
    case FaultSetting::kRange:
      // The star takes the width from the row, so address 5 is written 0005-0005 for a transfer
      // and 05-05 for an EEPROM word. Both ends are written even when equal, and ParseAddressRange
      // reads that back as the same range.
      std::snprintf(text, sizeof text, "%0*X-%0*X", row.range_digits, f.first, row.range_digits,
                    f.last);
      return text;
    case FaultSetting::kBits:
      std::snprintf(text, sizeof text, "%02X", f.bits);
      return text;
    case FaultSetting::kFlip:
      std::snprintf(text, sizeof text, "%04X", f.flip);
      return text;
    case FaultSetting::kAt:
      return std::to_string(f.at);
    case FaultSetting::kCount:
      return f.count == 0 ? std::string("ever") : std::to_string(f.count);
    case FaultSetting::kProbability:
      return ProbabilityText(f.probability);
    case FaultSetting::kSeed:
      return std::to_string(f.seed);
    case FaultSetting::kStatusLost:
      // A fixed word is enough, since ShownInText lets this setting through only when the status
      // is lost.
      return "status";
    case FaultSetting::kAfter:
      return std::to_string(f.after);
  }
  return {};
}

}  // namespace

bool ParseFaultSpec(std::string_view spec, FaultDesc* fault, std::string* error) {
  const size_t comma = spec.find(',');
  // Without a comma the whole text is the name, which is how "flash-protected" is given.
  const FaultKindRow* row = FaultKindNamed(spec.substr(0, comma));
  if (row == nullptr) {
    *error = "a fault begins with " + FaultKindNames();
    return false;
  }
  FaultDesc f;
  f.kind = row->kind;
  // A kind with a range reaches to its largest address unless the text narrows it. Zero digits
  // mark a kind without a range, whose last address keeps the default of FaultDesc. This must come
  // before the keys are read, or it would overwrite a given range.
  if (row->range_digits > 0) {
    f.last = row->range_last;
  }
  std::string_view rest = comma == std::string_view::npos ? "" : spec.substr(comma + 1);
  // Holds views into the caller's text, which outlives this loop.
  std::set<std::string_view> keys;
  while (!rest.empty()) {
    const size_t next = rest.find(',');
    const std::string_view pair = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    const size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    // Without "=" the key is the whole pair and the value is empty; the test of eq further down
    // then refuses the pair.
    const std::string value(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    // A second value would silently win over the first.
    if (!keys.insert(key).second) {
      error->assign(1, '"');
      error->append(key.data(), key.size());
      error->append("\" is given twice");
      return false;
    }
    // One message covers a missing "=", a key this kind does not have and a value that does not
    // parse, so it quotes the whole pair.
    const bool ok = eq != std::string_view::npos && ApplyKey(*row, key, value, &f);
    if (!ok) {
      *error = "bad fault setting \"" + std::string(pair) + "\"";
      return false;
    }
  }
  // Runs after the last key, because it judges the fault as a whole, whatever the order of the
  // settings. The caller's fault is still untouched here.
  if (std::string problem = ValidateFault(f); !problem.empty()) {
    *error = problem;
    return false;
  }
  *fault = f;
  return true;
}

// Writes settings in the row's order, whatever order they were typed in, and includes those left
// at their defaults. An unplug fault after 3 transfers becomes "unplug,after=3", and a kind
// without settings is just its name.
std::string FaultSpecText(const FaultDesc& f) {
  const FaultKindRow& row = FaultKindRowOf(f.kind);
  std::string text(row.name);
  for (const FaultSetting setting : row.Settings()) {
    if (ShownInText(f, setting)) {
      text += ',';
      text += TextKeyOf(row, setting);
      text += '=';
      text += SettingText(row, setting, f);
    }
  }
  return text;
}

// Written out by hand, unlike the kind names in the error message, which come from the rows. A new
// kind, key or default has to be added here as well.
std::string FaultSpecHelp() {
  return "Faults:\n"
         "  transfer[,dir=read|write|any][,space=usb|pla|any][,addr=A[-B]][,at=N]"
         "[,count=N|ever][,p=P][,seed=S][,lost=status]\n"
         "      matching transfers fail: `count` of them from the at-th on (default: the first),\n"
         "      or each one from the at-th on with probability P (seeded); with lost=status\n"
         "      the transfer reaches the chip and only its status is lost\n"
         "  unplug[,after=N]\n"
         "      the adapter stops answering after N more transfers (default 0: at once)\n"
         "  efuse-busy[,cmd=read|program|any]\n"
         "      eFuse commands of that kind (default: any) never clear their busy bit\n"
         "  efuse-unburnable[,pos=A[-B]][,bits=HH]\n"
         "      bits HH (hex, default FF) of eFuse bytes A to B (hex, default all) never burn\n"
         "  efuse-weak[,pos=A[-B]][,bits=HH]\n"
         "      bits HH of eFuse bytes A to B need two program pulses: the first leaves them\n"
         "  efuse-burn-lost[,at=N][,count=N|ever]\n"
         "      eFuse program commands from the at-th on (default: the first; `count` of them,\n"
         "      default 1) complete without burning anything\n"
         "  busy[,space=usb|pla|any][,addr=A[-B]]\n"
         "      the chip never finishes the work behind status registers A to B (default all):\n"
         "      busy bits stay set, ready bits never come\n"
         "  eeprom-busy[,cmd=read|write|any]\n"
         "      EEPROM commands of that kind (default: any) never clear their busy bit\n"
         "  eeprom-wrong[,word=A[-B]][,count=N|ever][,bits=HHHH]\n"
         "      the first N writes (default 1) of each EEPROM word A to B (hex, default all)\n"
         "      land with bits HHHH (hex, default 0001) inverted: the word reads back wrong\n"
         "  eeprom-lost[,word=A[-B]][,count=N|ever]\n"
         "      the first N writes (default 1) of each EEPROM word A to B complete but leave\n"
         "      the word as it was\n"
         "  flash-program[,page=A[-B]][,at=N][,count=N|ever]\n"
         "      program commands to flash pages A to B (hex 256-byte page numbers, default all)\n"
         "      leave the pages unchanged: `count` of them from the at-th on (default: once)\n"
         "  flash-busy[,at=N]\n"
         "      the at-th program or erase of the flash part (default: the first) never ends\n"
         "  flash-status-lost[,at=N][,count=N|ever]\n"
         "      writes handed to the flash part take effect, but their transfer reports failure\n"
         "  flash-protected\n"
         "      the flash part's protection bits cannot be cleared\n";
}

}  // namespace kvsim
