// Test support: a step on a programmed eFuse run again and again, with one eFuse data read
// failing at each moment of the step in turn.
#ifndef TESTS_SUPPORT_EFUSE_READ_SWEEP_H
#define TESTS_SUPPORT_EFUSE_READ_SWEEP_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/efuse_profiled_nic.h"

inline std::string ReadFault(uint32_t at) {
  return "transfer,dir=read,space=pla,addr=DD00-DD03,at=" + std::to_string(at) + ",count=5";
}

// Runs `step` on a fresh adapter (set up by `prepare`) with a read fault at each read of the
// step in turn, until the fault finds no read left; `judge` sees each outcome (the step's
// result). Returns how many reads the step made.
inline uint32_t SweepReads(const char* chip, const std::function<void(ProfiledEfuseNic&)>& prepare,
                           const std::function<uint32_t(ProfiledEfuseNic&)>& step,
                           const std::function<void(ProfiledEfuseNic&, uint32_t)>& judge) {
  for (uint32_t at = 1;; ++at) {
    ProfiledEfuseNic nic(chip);
    prepare(nic);
    nic.AddFault(ReadFault(at).c_str());
    uint32_t result = 0;
    {
      StdoutCapture console;
      result = step(nic);
    }
    SCOPED_TRACE(ReadFault(at));
    judge(nic, result);
    if (nic.Log().find("Rety") == std::string::npos) {
      return at - 1;
    }
    if (testing::Test::HasFatalFailure() || at > 4000) {
      ADD_FAILURE() << "no end of the reads";
      return at;
    }
  }
}

#endif  // TESTS_SUPPORT_EFUSE_READ_SWEEP_H
