// The time a job took, printed at its end.
#ifndef PATCH_RUN_JOB_CLOCK_H
#define PATCH_RUN_JOB_CLOCK_H

#include <chrono>

#include "patch/base/io_request.h"

class JobClock {
 public:
  JobClock() : start_(std::chrono::steady_clock::now()) {}

  // "Total Spent Time: %d seconds" with the whole seconds since the start (console).
  void PrintSpentTime(const IoRequest* context) const;

 private:
  std::chrono::steady_clock::time_point start_;
};

#endif  // PATCH_RUN_JOB_CLOCK_H
