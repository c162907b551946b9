/*
 * Runs the replace without hooks; a failed folder sync still counts as success.
 */
#include "platform/atomic_file.h"

namespace platform {

bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view content,
                           std::string& error) {
  return ReplaceFileWithHooks(file, content, ReplaceHooks{}, error) != ReplaceOutcome::kFailed;
}

}  // namespace platform
