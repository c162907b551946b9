// The option parser: the input is an argument vector, one entry per line; the first line is the
// program name (it selects the brand).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_support.h"
#include "patch/base/io_request.h"
#include "patch/run/options.h"

namespace {

constexpr size_t kMaxEntries = 64;

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> entries;
  size_t begin = 0;
  while (begin <= text.size() && entries.size() < kMaxEntries) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    entries.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each entry is its own allocation, so reading past an entry's end is caught.
  std::vector<std::string> entries = SplitLines(fuzz::AsText(data, size));
  std::vector<char*> pointers;
  for (std::string& entry : entries) {
    pointers.push_back(entry.data());
  }
  // One context for the whole run, set up afresh for each input as patch64 sets up its own: a new
  // one per input would spend the run zero-filling memory.
  static const std::unique_ptr<IoRequest> context = CreateIoRequest(nullptr);
  InitIoRequest(*context, nullptr);
  ParseArguments(pointers, context.get());
  return 0;
}
