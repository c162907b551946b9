/*
 * Clamps the selected range to the results' size, so a `last` beyond the table never reads past
 * its end.
 */
#include "patch/run/exit_code.h"

uint32_t RunExitCode(uint32_t runResult, std::span<const int32_t> results, uint32_t first,
                     uint32_t last) {
  if (runResult != 0) {
    return runResult;
  }
  for (uint32_t i = first; i < last && i < results.size(); ++i) {
    if (results[i] != 0) {
      return static_cast<uint32_t>(results[i]);
    }
  }
  return 0;
}
