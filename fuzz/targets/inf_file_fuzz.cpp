// INF files of driver packages: the whole reader, then the look-ups the tool makes on it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/fuzz_support.h"
#include "platform/inf_file.h"

namespace {

// Every field of every line through the look-up path, with a buffer that fits and one that
// does not.
void LookUpEverything(const platform::InfFile& inf) {
  for (const platform::InfSection& section : inf.sections) {
    fuzz::Require(platform::FindInfSection(inf, section.name) != nullptr,
                  "a section read is found by its name");
    for (const platform::InfLine& line : section.lines) {
      if (!line.hasKey) {
        continue;
      }
      fuzz::Require(platform::FindInfLine(inf, section.name, line.key) != nullptr,
                    "a key read is found by its name");
      for (size_t field = 0; field <= line.fields.size() + 1; ++field) {
        std::string value;
        platform::GetInfField(inf, section.name, line.key, field, 4, value);
        platform::GetInfField(inf, section.name, line.key, field, 4096, value);
      }
      platform::InfDriverVer version;
      platform::ParseDriverVer(line.fields, version);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::InfFile inf;
  const platform::InfStatus status = platform::ParseInfText(fuzz::AsText(data, size), inf);
  fuzz::Require(status.ok() || !status.detail.empty(), "a failure says what went wrong");
  if (status.ok()) {
    LookUpEverything(inf);
  }
  platform::InfDate date;
  platform::ParseInfDate(fuzz::AsText(data, size), date);
  return 0;
}
