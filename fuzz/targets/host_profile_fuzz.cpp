// host.json: what the reader accepts, the writer writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diaglib/sim/station/host_profile.h"
#include "fuzz/targets/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvsim::HostProfile host;
  std::string error;
  if (!kvsim::HostProfileFromText(fuzz::AsText(data, size), &host, &error)) {
    fuzz::Require(!error.empty(), "a refusal says why");
    return 0;
  }
  const std::string written = kvsim::HostProfileToText(host);
  kvsim::HostProfile again;
  fuzz::Require(kvsim::HostProfileFromText(written, &again, &error), "a written profile reads");
  fuzz::Require(again == host, "a written profile reads as the same profile");
  return 0;
}
