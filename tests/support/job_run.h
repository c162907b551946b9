// Test support: a run on an emulated station up to the adapter job, as the run driver does
// it (options parsed, adapters searched and identified), with no waits, traces in the log and
// the console kept for the checks.
#ifndef TESTS_SUPPORT_JOB_RUN_H
#define TESTS_SUPPORT_JOB_RUN_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "patch/run/options.h"
#include "patch/run/parallel_job.h"
#include "patch/run/serial_job.h"
#include "tests/support/arg_vector.h"
#include "tests/support/station_run.h"
#include "tests/support/stdout_capture.h"

class JobRun {
 public:
  explicit JobRun(std::initializer_list<std::string> specs) : run_(specs) {}

  // Parses `options` (after the program name) and searches the adapters: false when either
  // failed.
  bool Prepare(std::vector<std::string> options) {
    args_ = std::make_unique<ArgVector>(std::move(options));
    StdoutCapture quiet;
    if (ParseArguments(args_->Span(), context()) != 0) {
      return false;
    }
    context()->QuickWaits = 1;
    return run_.Search() == 0;
  }

  // The serial job (or the parallel one when the options chose it), console kept.
  uint32_t Job() {
    StdoutCapture capture;
    const uint32_t result =
        context()->Parallel != 0 ? RunParallelJob(context()) : RunSerialJob(context());
    console_ = capture.Text();
    return result;
  }

  // Prepare, then Job; a failed preparation fails the test and gives 0xFFFF.
  uint32_t Run(std::vector<std::string> options) {
    if (!Prepare(std::move(options))) {
      ADD_FAILURE() << "options or search failed";
      return 0xFFFF;
    }
    return Job();
  }

  IoRequest* context() { return run_.context(); }
  StationRun& station() { return run_; }
  kvsim::EmulatedAdapter& sim(size_t i) { return run_.sim(i); }
  int32_t Result(size_t i) { return context()->Results[i]; }
  const std::string& Console() const { return console_; }
  std::string Log() const { return run_.Log(); }

  std::vector<uint8_t> Peek(size_t i, kvsim::Space space, uint32_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    sim(i).WithChip([&](kvsim::Chip& chip) { return chip.Peek(space, address, bytes); });
    return bytes;
  }

 private:
  StationRun run_;
  std::unique_ptr<ArgVector> args_;
  std::string console_;
};

#endif  // TESTS_SUPPORT_JOB_RUN_H
