// Test support: an emulated station whose first adapter is found, identified and given its
// chip profile as the adapter job does it, ready for eFuse work in a /w run on the eFuse;
// with a look at (and a hand on) its fuses.
#ifndef TESTS_SUPPORT_EFUSE_PROFILED_NIC_H
#define TESTS_SUPPORT_EFUSE_PROFILED_NIC_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/base/command_codes.h"
#include "tests/support/station_run.h"

class ProfiledEfuseNic {
 public:
  explicit ProfiledEfuseNic(const std::string& spec) : run_({spec}) {
    EXPECT_EQ(run_.Search(), 0u);
    IoRequest* c = run_.context();
    c->Command = CMD_WRITE;
    c->PgTarget = PG_TARGET_EFUSE;
    c->DbgMsgLevel = DBG_INFO | DBG_NOTICE;
    StdoutCapture console;
    EXPECT_EQ(SetupChipProfile(c, &adapter()), 0u);
  }

  IoRequest* context() { return run_.context(); }
  Adapter& adapter() { return run_.adapter(0); }
  kvsim::EmulatedAdapter& sim() { return run_.sim(0); }
  std::string Log() const { return run_.Log(); }
  void AddFault(const char* spec) { run_.AddFault(0, spec); }

  // The array as stored (DWORD chips: block 0, then block 1).
  std::vector<uint8_t> Fuses() {
    return sim().WithMedia([](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kEfuse].bytes();
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    });
  }
  std::vector<uint8_t> Fuses(size_t at, size_t count) {
    const std::vector<uint8_t> all = Fuses();
    return std::vector<uint8_t>(all.begin() + at, all.begin() + at + count);
  }
  void SetFuses(size_t at, const std::vector<uint8_t>& bytes) {
    sim().WithMedia([&](kvsim::AdapterMedia& m) {
      std::copy(bytes.begin(), bytes.end(), m[kvsim::Medium::kEfuse].bytes().begin() + at);
    });
  }
  // Content up to `end` taken by fillers, so that the written data end there.
  void FillTo(size_t end) {
    const size_t first = context()->Efuse.EfuseSkipByte;
    SetFuses(first, std::vector<uint8_t>(end - first, 0x00));
  }

 private:
  StationRun run_;
};

#endif  // TESTS_SUPPORT_EFUSE_PROFILED_NIC_H
