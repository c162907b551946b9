// Test support: a station of kvsim SPECs behind the library and a run context as the run
// driver has it when it searches (Windows 10, transfers up to 4096 bytes, the standard brand),
// with no waits between retries and traces going to the log.
#ifndef TESTS_SUPPORT_STATION_RUN_H
#define TESTS_SUPPORT_STATION_RUN_H

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "diaglib/sim/testing/test_station.h"
#include "patch/adapter/adapter_search.h"
#include "patch/base/brand.h"
#include "patch/base/debug_levels.h"
#include "patch/base/io_request.h"
#include "tests/support/log_text.h"
#include "tests/support/stdout_capture.h"

class StationRun {
 public:
  explicit StationRun(std::initializer_list<std::string> specs, bool partnerBrand = false)
      : station_(specs), log_(std::tmpfile()), context_(CreateIoRequest(log_)) {
    SelectBrand(context_.get(), partnerBrand ? "PellardPG64" : "patch64");
    context_->DbgMsgLevel = DBG_RESULT | DBG_TRACE | DBG_INFO | DBG_NOTICE;
    context_->MaxRegSizeRW = 4096;
    context_->OsVersion = 7;
    context_->QuickWaits = 1;
  }
  ~StationRun() { std::fclose(log_); }
  StationRun(const StationRun&) = delete;
  StationRun& operator=(const StationRun&) = delete;

  IoRequest* context() { return context_.get(); }
  Adapter& adapter(size_t i) { return context_->Adapters[i]; }
  kvsim::Station& station() { return station_.station(); }
  kvsim::EmulatedAdapter& sim(size_t i) { return station_.adapter(i); }

  void AddFault(size_t adapter, const char* spec) {
    kvsim::FaultDesc fault;
    std::string error;
    ASSERT_TRUE(kvsim::ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
    sim(adapter).AddFault(fault);
  }

  // SearchAdapters with the console output kept in Console().
  uint32_t Search(SearchMode mode = SearchMode::kIdentify) {
    StdoutCapture capture;
    const uint32_t result = SearchAdapters(context(), mode);
    console_ = capture.Text();
    return result;
  }
  const std::string& Console() const { return console_; }

  // Everything the context's log received so far.
  std::string Log() const { return LogText(log_); }

 private:
  kvsim::testing::TestStation station_;
  FILE* log_;
  std::unique_ptr<IoRequest> context_;
  std::string console_;
};

#endif  // TESTS_SUPPORT_STATION_RUN_H
