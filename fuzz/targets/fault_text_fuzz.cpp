// kvsim's fault text: what the reader accepts, the writer writes back to a text that reads the
// same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diaglib/sim/station/fault_text.h"
#include "fuzz/targets/fuzz_support.h"

namespace {

// With a probability the fault strikes by chance and its count plays no part; without one the
// seed plays none.
kvsim::FaultDesc Behaviour(kvsim::FaultDesc fault) {
  if (fault.probability > 0) {
    fault.count = kvsim::FaultDesc{}.count;
  } else {
    fault.seed = kvsim::FaultDesc{}.seed;
  }
  return fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvsim::FaultDesc fault;
  std::string error;
  if (!kvsim::ParseFaultSpec(fuzz::AsText(data, size), &fault, &error)) {
    fuzz::Require(!error.empty(), "a refusal says why");
    return 0;
  }
  const std::string written = kvsim::FaultSpecText(fault);
  kvsim::FaultDesc again;
  fuzz::Require(kvsim::ParseFaultSpec(written, &again, &error), "a written fault reads");
  fuzz::Require(Behaviour(again) == Behaviour(fault), "a written fault reads as the same fault");
  return 0;
}
