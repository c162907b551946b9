// The REGEDIT4 text reader: a file it accepts must come back byte for byte, since every write
// of the store rewrites the whole file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/fuzz_support.h"
#include "platform/regedit_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  platform::RegText parsed;
  platform::RegParseError error;
  if (!platform::ParseRegText(text, parsed, error)) {
    fuzz::Require(error.line >= 1 && !error.problem.empty(), "a refusal names line and problem");
    return 0;
  }
  fuzz::Require(platform::FormatRegText(parsed) == text, "an accepted file is kept byte for byte");
  for (size_t i = 0; i < parsed.lines.size(); ++i) {
    const platform::RegLine& line = parsed.lines[i];
    if (line.kind == platform::RegLineKind::kValue) {
      fuzz::Require(line.lastLine >= i && line.lastLine < parsed.lines.size(),
                    "a value's last line is within the file");
    }
  }
  return 0;
}
