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

// The cut line keeps its own line: nothing of it is lost, and the new line stays whole.
std::string Lead(bool endsInsideALine, uint64_t size, size_t lineSize) {
  std::string lead = endsInsideALine ? "\n" : "";
  const uint64_t used = (size + lead.size()) % kAppendBlock;
  if (lineSize <= kAppendBlock && used + lineSize > kAppendBlock) {
    lead.append(static_cast<size_t>(kAppendBlock - used), ' ');  // JSON allows blanks first
  }
  return lead;
}

}  // namespace

std::string AppendLead(std::string_view tail, bool tailIsWholeFile, uint64_t size,
                       size_t lineSize) {
  return Lead(EndsInsideALine(tail, tailIsWholeFile), size, lineSize);
}

std::string AppendLeadAfterUnreadableTail(uint64_t size, size_t lineSize) {
  return Lead(size > 0, size, lineSize);
}

}  // namespace platform
