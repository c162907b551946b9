/*
 * Redraws one console line with a spinner and a percentage, moving the spinner on with each line
 * shown.
 */
#include "patch/flash/flash_progress.h"

#include <cstdio>

#include "platform/terminal.h"

namespace {

constexpr char kSpinner[] = {'\\', '/', '-'};

}  // namespace

FlashProgress::FlashProgress(const IoRequest* context, bool inParallel)
    : shown_(ConsoleIsTerminal() && (inParallel || context->Parallel == 0)) {}

void FlashProgress::Show(uint32_t done, uint32_t total) {
  if (!shown_) {
    return;
  }
  // An empty job counts as finished, which also avoids dividing by zero.
  const uint32_t percent = total == 0 ? 100 : done * 100 / total;
  std::printf(" %c Proceeding.....%2u%%\r", kSpinner[step_ % 3], percent);
  std::fflush(stdout);
  ++step_;
}
