// The MAC text file (/fmac): a refused file leaves the node ID as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/chip_context.h"
#include "fuzz/targets/fuzz_support.h"
#include "patch/autoload/mac_sources.h"

// The same bytes go through GetNodeIdFromFile by way of a scratch file and through ReadMacText
// directly, and the two outcomes must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile file("chip.txt");
  IoRequest& context = fuzz::RunContext();
  InitIoRequest(context, nullptr);
  const std::string path = file.Write(data, size).string();
  context.TxtFileName = path.c_str();
  // Set before the read so that a refused file which had already stored some of its bytes fails
  // the last check.
  const std::array<uint8_t, 6> marker{0x3A, 0x7E, 0x00, 0x00, 0x00, 0x5A};
  context.Values.NodeId = marker;
  const uint32_t result = GetNodeIdFromFile(&context);
  std::array<uint8_t, 6> direct{};
  const bool ok = ReadMacText(fuzz::AsText(data, size), direct);
  fuzz::Require((result == 0) == ok, "the file reads as its text");
  // An accepted file must yield the six bytes of the direct parse; a refused one must still show
  // the marker.
  fuzz::Require(ok ? context.Values.NodeId == direct : context.Values.NodeId == marker,
                "a refused file leaves the node ID as it was");
  return 0;
}
