/*
 * Measures on the steady clock, so wall-clock changes don't matter, and truncates: 1.9 seconds
 * prints as 1.
 */
#include "patch/run/job_clock.h"

#include "patch/base/print.h"

void JobClock::PrintSpentTime(const IoRequest* context) const {
  const auto spent =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
  DbgPrint(context, DBG_ALWAYS, "Total Spent Time: %d seconds\n", static_cast<int>(spent.count()));
}
