// station.json: what the reader accepts, the writer writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diaglib/sim/station/station_json.h"
#include "fuzz/targets/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvsim::StationDesc station;
  std::string error;
  if (!kvsim::StationFromText(fuzz::AsText(data, size), &station, &error)) {
    fuzz::Require(!error.empty(), "a refusal says why");
    return 0;
  }
  const std::string written = kvsim::StationToText(station);
  kvsim::StationDesc again;
  fuzz::Require(kvsim::StationFromText(written, &again, &error), "a written station reads");
  fuzz::Require(again == station, "a written station reads as the same station");
  return 0;
}
