#include "diaglib/sim/station/fault_text.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/text_values.h"

namespace kvsim {
namespace {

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
  return !text.empty() && end == text.c_str() + text.size();
}

// The shortest text that reads back as the same probability: a fault shown can be given again
// and fails the same transfers.
std::string ProbabilityText(double p) {
  char text[32];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, p);
    if (std::strtod(text, nullptr) == p) {
      break;
    }
  }
  return text;
}

// One key=value of a transfer fault.
bool ApplyTransferKey(std::string_view key, const std::string& value, FaultDesc* f) {
  if (key == "dir") {
    return ParseDirection(value, &f->direction);
  }
  if (key == "space") {
    return ParseSpace(value, &f->space);
  }
  if (key == "addr") {
    return ParseAddressRange(value, f);
  }
  if (key == "at") {
    return ParseNumber(value, &f->at);
  }
  if (key == "count") {
    return value == "ever" ? (f->count = 0, true) : ParseNumber(value, &f->count) && f->count > 0;
  }
  if (key == "p") {
    return ParseProbability(value, &f->probability);
  }
  if (key == "seed") {
    return ParseNumber(value, &f->seed);
  }
  if (key == "lost") {
    f->status_lost = value == "status";
    return f->status_lost;
  }
  return false;
}

// at=N and count=N|ever of a fault that counts events.
bool ApplyCountKey(std::string_view key, const std::string& value, FaultDesc* f) {
  if (key == "at") {
    return ParseNumber(value, &f->at);
  }
  if (key == "count") {
    return value == "ever" ? (f->count = 0, true) : ParseNumber(value, &f->count) && f->count > 0;
  }
  return false;
}

bool ParseBits(const std::string& value, FaultDesc* f) {
  uint64_t bits = 0;
  if (!ParseHex(value, &bits) || bits == 0 || bits > 0xFF) {
    return false;
  }
  f->bits = static_cast<uint8_t>(bits);
  return true;
}

bool ParseFlip(const std::string& value, FaultDesc* f) {
  uint64_t flip = 0;
  if (!ParseHex(value, &flip) || flip == 0 || flip > 0xFFFF) {
    return false;
  }
  f->flip = static_cast<uint16_t>(flip);
  return true;
}

bool ParseTimes(const std::string& value, FaultDesc* f) {
  return value == "ever" ? (f->count = 0, true) : ParseNumber(value, &f->count) && f->count > 0;
}

// One key=value of an EEPROM word fault.
bool ApplyEepromWordKey(std::string_view key, const std::string& value, FaultDesc* f) {
  if (key == "word") {
    return ParseAddressRange(value, f);
  }
  if (key == "count") {
    return ParseTimes(value, f);
  }
  return f->kind == FaultKind::kEepromWrong && key == "bits" && ParseFlip(value, f);
}

// One key=value of a fault of `f`'s kind.
bool ApplyKey(std::string_view key, const std::string& value, FaultDesc* f) {
  switch (f->kind) {
    case FaultKind::kTransfer:
      return ApplyTransferKey(key, value, f);
    case FaultKind::kUnplug:
      return key == "after" && ParseNumber(value, &f->after);
    case FaultKind::kEfuseBusy:
      return key == "cmd" && ParseEfuseCommand(value, &f->direction);
    case FaultKind::kEfuseUnburnable:
      return key == "pos" ? ParseAddressRange(value, f) : key == "bits" && ParseBits(value, f);
    case FaultKind::kBusy:
      return key == "space" ? ParseSpace(value, &f->space)
                            : key == "addr" && ParseAddressRange(value, f);
    case FaultKind::kEepromBusy:
      return key == "cmd" && ParseDirection(value, &f->direction);
    case FaultKind::kEepromWrong:
    case FaultKind::kEepromLost:
      return ApplyEepromWordKey(key, value, f);
    case FaultKind::kEfuseBurnLost:
      return ApplyCountKey(key, value, f);
    case FaultKind::kEfuseWeak:
      return key == "pos" ? ParseAddressRange(value, f) : key == "bits" && ParseBits(value, f);
    case FaultKind::kFlashProgram:
      return key == "page" ? ParseAddressRange(value, f) : ApplyCountKey(key, value, f);
    case FaultKind::kFlashBusy:
      return key == "at" && ParseNumber(value, &f->at);
    case FaultKind::kFlashStatusLost:
      return ApplyCountKey(key, value, f);
    case FaultKind::kFlashProtected:
      return false;
  }
  return false;
}

struct KindName {
  FaultKind kind;
  std::string_view name;
};
constexpr KindName kKindNames[] = {{FaultKind::kTransfer, "transfer"},
                                   {FaultKind::kUnplug, "unplug"},
                                   {FaultKind::kEfuseBusy, "efuse-busy"},
                                   {FaultKind::kEfuseUnburnable, "efuse-unburnable"},
                                   {FaultKind::kBusy, "busy"},
                                   {FaultKind::kEepromBusy, "eeprom-busy"},
                                   {FaultKind::kEepromWrong, "eeprom-wrong"},
                                   {FaultKind::kEepromLost, "eeprom-lost"},
                                   {FaultKind::kEfuseBurnLost, "efuse-burn-lost"},
                                   {FaultKind::kEfuseWeak, "efuse-weak"},
                                   {FaultKind::kFlashProgram, "flash-program"},
                                   {FaultKind::kFlashBusy, "flash-busy"},
                                   {FaultKind::kFlashStatusLost, "flash-status-lost"},
                                   {FaultKind::kFlashProtected, "flash-protected"}};

bool ParseKind(std::string_view text, FaultKind* kind) {
  for (const KindName& k : kKindNames) {
    if (k.name == text) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

std::string CountText(const FaultDesc& f) {
  return ",at=" + std::to_string(f.at) +
         ",count=" + (f.count == 0 ? std::string("ever") : std::to_string(f.count));
}

}  // namespace

bool ParseFaultSpec(std::string_view spec, FaultDesc* fault, std::string* error) {
  const size_t comma = spec.find(',');
  const std::string_view kind = spec.substr(0, comma);
  FaultDesc f;
  if (!ParseKind(kind, &f.kind)) {
    *error =
        "a fault begins with transfer, unplug, efuse-busy, efuse-unburnable, efuse-weak, "
        "efuse-burn-lost, busy, eeprom-busy, eeprom-wrong, eeprom-lost, flash-program, "
        "flash-busy, flash-status-lost or "
        "flash-protected";
    return false;
  }
  if (f.kind == FaultKind::kEepromWrong || f.kind == FaultKind::kEepromLost) {
    f.last = kEepromLastWord;
  }
  std::string_view rest = comma == std::string_view::npos ? "" : spec.substr(comma + 1);
  std::set<std::string_view> keys;
  while (!rest.empty()) {
    const size_t next = rest.find(',');
    const std::string_view pair = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    const size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    const std::string value(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    // A second value would silently win over the first.
    if (!keys.insert(key).second) {
      error->assign(1, '"');
      error->append(key.data(), key.size());
      error->append("\" is given twice");
      return false;
    }
    const bool ok = eq != std::string_view::npos && ApplyKey(key, value, &f);
    if (!ok) {
      *error = "bad fault setting \"" + std::string(pair) + "\"";
      return false;
    }
  }
  if (std::string problem = ValidateFault(f); !problem.empty()) {
    *error = problem;
    return false;
  }
  *fault = f;
  return true;
}

std::string FaultSpecText(const FaultDesc& f) {
  char addr[24];
  std::snprintf(addr, sizeof addr, "%04X-%04X", f.first, f.last);
  switch (f.kind) {
    case FaultKind::kUnplug:
      return "unplug,after=" + std::to_string(f.after);
    case FaultKind::kEfuseBusy:
      return std::string("efuse-busy,cmd=") + EfuseCommandName(f.direction);
    case FaultKind::kEfuseUnburnable: {
      char bits[8];
      std::snprintf(bits, sizeof bits, "%02X", f.bits);
      return std::string("efuse-unburnable,pos=") + addr + ",bits=" + bits;
    }
    case FaultKind::kBusy:
      return std::string("busy,space=") + (f.space ? SpaceName(*f.space) : "any") + ",addr=" + addr;
    case FaultKind::kEepromBusy:
      return std::string("eeprom-busy,cmd=") + DirectionName(f.direction);
    case FaultKind::kEepromWrong:
    case FaultKind::kEepromLost: {
      char words[16];
      std::snprintf(words, sizeof words, "%02X-%02X", f.first, f.last);
      char flip[8];
      std::snprintf(flip, sizeof flip, "%04X", f.flip);
      const std::string count = f.count == 0 ? std::string("ever") : std::to_string(f.count);
      return f.kind == FaultKind::kEepromLost
                 ? std::string("eeprom-lost,word=") + words + ",count=" + count
                 : std::string("eeprom-wrong,word=") + words + ",count=" + count + ",bits=" + flip;
    }
    case FaultKind::kEfuseWeak: {
      char bits[8];
      std::snprintf(bits, sizeof bits, "%02X", f.bits);
      return std::string("efuse-weak,pos=") + addr + ",bits=" + bits;
    }
    case FaultKind::kEfuseBurnLost:
      return "efuse-burn-lost" + CountText(f);
    case FaultKind::kFlashProgram:
      return std::string("flash-program,page=") + addr + CountText(f);
    case FaultKind::kFlashBusy:
      return "flash-busy,at=" + std::to_string(f.at);
    case FaultKind::kFlashStatusLost:
      return std::string("flash-status-lost") + CountText(f);
    case FaultKind::kFlashProtected:
      return "flash-protected";
    case FaultKind::kTransfer:
      break;
  }
  std::string text = std::string("transfer,dir=") + DirectionName(f.direction) +
                     ",space=" + (f.space ? SpaceName(*f.space) : "any") + ",addr=" + addr +
                     ",at=" + std::to_string(f.at);
  if (f.status_lost) {
    text += ",lost=status";
  }
  if (f.probability > 0) {
    return text + ",p=" + ProbabilityText(f.probability) + ",seed=" + std::to_string(f.seed);
  }
  return text + ",count=" + (f.count == 0 ? std::string("ever") : std::to_string(f.count));
}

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
