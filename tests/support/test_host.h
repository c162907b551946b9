// Test helper: an emulated Windows host in a temporary directory, as a station lays it out:
// host.json, the registry store and the OEM INF files of its Windows directory. The host
// services answer from these files, as they do for patch64 on a station.
#ifndef TESTS_SUPPORT_TEST_HOST_H
#define TESTS_SUPPORT_TEST_HOST_H

#include <cstdio>
#include <memory>
#include <string>

#include "patch/base/brand.h"
#include "patch/base/debug_levels.h"
#include "patch/base/io_request.h"
#include "platform/host_profile.h"
#include "tests/support/log_text.h"
#include "tests/support/temp_dir.h"

class TestHost {
 public:
  // `hostJson` is the text of host.json; empty: no host.json (the defaults).
  explicit TestHost(const std::string& hostJson = "") {
    if (!hostJson.empty()) {
      dir_.Write("host.json", hostJson);
    }
    std::filesystem::create_directories(dir_.Path());
    env_.kvlSim = dir_.Path().string();
    env_.currentDir = dir_.Path();
  }

  const platform::HostEnvironment& env() const { return env_; }
  const std::filesystem::path& dir() const { return dir_.Path(); }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    return dir_.Write(name, text);
  }

  // An OEM driver package windows/INF/<name>.
  void AddInf(const std::string& name, const std::string& catalog, const std::string& date) const {
    dir_.Write("windows/INF/" + name,
               "[Version]\r\nSignature = \"$Windows NT$\"\r\nClass = Net\r\nCatalogFile = " +
                   catalog + "\r\nDriverVer = " + date + ",10.1.2.3\r\n");
  }

 private:
  TempDir dir_;
  platform::HostEnvironment env_;
};

// A run context whose log is a temporary file; Log() reads what it holds.
class TestContext {
 public:
  TestContext() : log_(std::tmpfile()), context_(CreateIoRequest(log_)) {
    SelectBrand(context_.get(), "patch64");
  }
  ~TestContext() { std::fclose(log_); }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  IoRequest* get() { return context_.get(); }
  IoRequest* operator->() { return context_.get(); }

  std::string Log() const { return LogText(log_); }

 private:
  FILE* log_;
  std::unique_ptr<IoRequest> context_;
};

#endif  // TESTS_SUPPORT_TEST_HOST_H
