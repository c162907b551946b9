// kvsim's adapter text (chip=...,hub=...,port=...), as given on its command line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diaglib/sim/station/adapter_text.h"
#include "fuzz/targets/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the adapter's place in the station.
  const size_t ordinal = data[0] % 32;
  kvsim::AdapterSetup setup;
  std::string error;
  if (!kvsim::ParseAdapterSpec(fuzz::AsText(data + 1, size - 1), ordinal, &setup, &error)) {
    fuzz::Require(!error.empty(), "a refusal says why");
  }
  return 0;
}
