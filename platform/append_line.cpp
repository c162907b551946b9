#include "platform/append_line.h"

namespace platform {
namespace {

// The file ends inside a line: after something that is neither a line end nor the blanks a
// writer killed before its line leaves (which the next line may simply follow).
bool EndsInsideALine(std::string_view tail, bool tailIsWholeFile) {
  const size_t last = tail.find_last_not_of(' ');
  if (last == std::string_view::npos) {
    return !tailIsWholeFile && !tail.empty();
  }
  return tail[last] != '\n';
}

}  // namespace

std::string AppendLead(std::string_view tail, bool tailIsWholeFile, uint64_t size,
                       size_t lineSize) {
  // The cut line keeps its own line: nothing of it is lost, and the new line stays whole.
  std::string lead = EndsInsideALine(tail, tailIsWholeFile) ? "\n" : "";
  const uint64_t used = (size + lead.size()) % kAppendBlock;
  if (lineSize <= kAppendBlock && used + lineSize > kAppendBlock) {
    lead.append(static_cast<size_t>(kAppendBlock - used), ' ');  // JSON allows blanks first
  }
  return lead;
}

}  // namespace platform
