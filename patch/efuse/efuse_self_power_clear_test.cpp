/*
 * Runs the self-power-enable removal on a simulated chip of code 4. Each case burns the sequence
 * into the fuses, changed in one byte or whole, calls the removal once, and checks the fuses and
 * the log. Both cases return 0, so the fuse bytes and the message tell them apart.
 */
#include "patch/efuse/efuse_self_power_clear.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/efuse/efuse_patch_sequences.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

struct SelfPowerCase {
  const char* name;
  size_t changedByte;  // a byte of the stored sequence that differs; SIZE_MAX: none
  bool voided;
  const char* logText;
};

// GoogleTest calls this to show the parameter in its output, so a failure names the case.
void PrintTo(const SelfPowerCase& c, std::ostream* os) {
  *os << c.name;
}

class SelfPowerClear : public ::testing::TestWithParam<SelfPowerCase> {};

// Only a sequence found byte for byte is voided; anything else is left as it is.
TEST_P(SelfPowerClear, VoidsOnlyTheWholeSequence) {
  const SelfPowerCase& c = GetParam();
  ProfiledEfuseNic nic("chip=KVL3320B,ic=4");
  // A copy, so that a case can change one byte while the reference sequence stays intact.
  std::vector<uint8_t> stored(PatchSequenceBytes(PatchSequence::kSelfPowerEnable).begin(),
                              PatchSequenceBytes(PatchSequence::kSelfPowerEnable).end());
  if (c.changedByte != SIZE_MAX) {
    stored[c.changedByte] = 0x00;
  }
  // The first byte of the main area, where the record seek begins.
  const size_t first = nic.context()->Efuse.EfuseSkipByte;
  nic.SetFuses(first, stored);
  StdoutCapture console;
  EXPECT_EQ(EfuseClearSelfPowerEnable(nic.context(), &nic.adapter()), 0u) << nic.Log();
  EXPECT_EQ(nic.Fuses(first, stored.size()),
            c.voided ? std::vector<uint8_t>(stored.size(), 0x00) : stored);
  EXPECT_NE(nic.Log().find(c.logText), std::string::npos) << nic.Log();
}

// The start line is logged on every run, so in the first case the zeroed fuses are the proof of
// voiding.
INSTANTIATE_TEST_SUITE_P(Sequences, SelfPowerClear,
                         ::testing::Values(SelfPowerCase{"Whole", SIZE_MAX, true,
                                                         "Efuse Clear Self Power Enable\n"},
                                           SelfPowerCase{"LastByteDiffers", 64, false,
                                                         "Skip Efuse Clear Self Power Enable 2\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
