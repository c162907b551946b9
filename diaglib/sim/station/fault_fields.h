// The settings of each kind of fault, as both of the station's forms store them: the text of a
// command line ("transfer,dir=read,addr=E612-E612") and station.json. A row per kind names its
// settings in the order both forms write them; a setting has one text key and one JSON key (the
// address range two: "first" and "last"). The text and JSON codecs read these rows and know no
// kind of their own.
#ifndef KVSIM_STATION_FAULT_FIELDS_H
#define KVSIM_STATION_FAULT_FIELDS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

enum class FaultSetting : uint8_t {
  kDirection,      // dir=read|write|any                "direction"
  kEfuseCommand,   // cmd=read|program|any              "command"
  kEepromCommand,  // cmd=read|write|any                "command"
  kSpace,          // space=usb|pla|any                 "space"
  kRange,          // <range key>=A[-B] (hex)           "first", "last"
  kBits,           // bits=HH, the fuses of a byte      "bits"
  kFlip,           // bits=HHHH, the bits of a word     "bits"
  kAt,             // at=N                              "at"
  kCount,          // count=N|ever                      "count" (0: ever)
  kProbability,    // p=P                               "probability"
  kSeed,           // seed=S                            "seed"
  kStatusLost,     // lost=status                       "status_lost"
  kAfter,          // after=N                           "after"
};

struct FaultKindRow {
  FaultKind kind;
  std::string_view name;
  std::string_view range_key;  // the text key of kRange ("addr", "pos", "word", "page")
  int range_digits;            // hex digits of the range's addresses
  uint16_t range_last;         // the range's default and largest last address
  std::array<FaultSetting, 8> settings;
  size_t setting_count;
  // A key older station files wrote for this kind and that means nothing for it: read and passed
  // over, so that those files still open.
  std::string_view ignored_json_key;

  std::span<const FaultSetting> Settings() const {
    return std::span(settings).first(setting_count);
  }
};

// Every kind, in the order error messages list them.
std::span<const FaultKindRow> FaultKindRows();
const FaultKindRow* FaultKindNamed(std::string_view name);
const FaultKindRow& FaultKindRowOf(FaultKind kind);
// "transfer, unplug, ... or flash-protected"
std::string FaultKindNames();

// The JSON key of a setting (kRange: "first"; its last address is "last").
std::string_view JsonKeyOf(FaultSetting setting);
// The text key of a setting of `row`'s kind.
std::string_view TextKeyOf(const FaultKindRow& row, FaultSetting setting);

// Whether `fault` shows `setting` in its text (a transfer fault shows its count, or its
// probability and seed; the status only when it is lost) and in its JSON (every setting but a
// status that is not lost).
bool ShownInText(const FaultDesc& fault, FaultSetting setting);
bool ShownInJson(const FaultDesc& fault, FaultSetting setting);

}  // namespace kvsim

#endif  // KVSIM_STATION_FAULT_FIELDS_H
