// host.json as patch64's platform layer reads it: a refused profile changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/fuzz_support.h"
#include "platform/host_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::HostProfile profile;
  profile.osMajor = 5;  // a marker a refused profile must keep
  profile.registry = "marker.reg";
  std::string problem;
  if (!platform::ParseHostProfile(fuzz::AsText(data, size), profile, problem)) {
    fuzz::Require(!problem.empty(), "a refusal says why");
    fuzz::Require(profile.osMajor == 5 && profile.registry == "marker.reg",
                  "a refused profile changes nothing");
    return 0;
  }
  fuzz::Require(!profile.registry.empty() && !profile.windowsDir.empty(),
                "an accepted profile names its files");
  fuzz::Require(profile.power.batteryPercent <= 100 || profile.power.batteryPercent == 255,
                "the battery level is a percentage or unknown");
  return 0;
}
