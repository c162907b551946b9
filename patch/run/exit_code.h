// The process exit code of patch64: what a script reads. The run result when the run itself
// failed; otherwise the first failing selected adapter's result, so that a refused or failed
// adapter never exits with 0.
#ifndef PATCH_RUN_EXIT_CODE_H
#define PATCH_RUN_EXIT_CODE_H

#include <cstdint>
#include <span>

// `results` are the adapters' results after the run (as the result record shows them);
// [first, last) are the selected adapters.
uint32_t RunExitCode(uint32_t runResult, std::span<const int32_t> results, uint32_t first,
                     uint32_t last);

#endif  // PATCH_RUN_EXIT_CODE_H
