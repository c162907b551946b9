/*
 * Checks that no refusal row repeats a product ID, and that the lookup gives the expected verdict
 * for contexts holding just family bits and an IC code.
 */
#include "patch/autoload/cfg_pid_check.h"

#include <gtest/gtest.h>

#include <set>

namespace KV_UNITY_ID {

TEST(PidRefusalRows, TableSelfCheck) {
  for (const PidRefusalRow& row : PidRefusalRows()) {
    const std::set<uint16_t> refused(row.refused.begin(), row.refused.end());
    // The set drops duplicates, so a PID entered twice in one row makes the sizes differ.
    EXPECT_EQ(refused.size(), row.refused.size());
  }
}

TEST(CheckCFGPID, EachFamilyRefusesTheOtherFamiliesPids) {
  struct Case {
    const char* name;
    int32_t family;
    int32_t icCode;
    uint16_t pid;
    bool accepted;
  };
  // IC codes 5 and 4 share a family but get opposite verdicts on 0x3320 and 0x3050, so swapped
  // rows would fail here.
  const Case cases[] = {
      {"3310BRefuses3320", FAMILY_3320, 5, 0x3320, false},
      {"3310BTakesIts3050", FAMILY_3320, 5, 0x3050, true},
      {"3320Refuses3050", FAMILY_3320, 4, 0x3050, false},
      {"3320TakesIts3320", FAMILY_3320, 4, 0x3320, true},
      {"3330Refuses3360", FAMILY_3330, 8, 0x3360, false},
      {"3330TakesACustomerPid", FAMILY_3330, 8, 0x1234, true},
      {"3360Refuses3050", FAMILY_3360, 13, 0x3050, false},
      {"3360TakesIts3360", FAMILY_3360, 13, 0x3360, true},
      {"DashChipTakesAny", FAMILY_3480, 12, 0x3320, true},
  };
  for (const Case& c : cases) {
    IoRequest context{};
    context.FamilyBits = static_cast<uint32_t>(c.family);
    context.IcCode = c.icCode;
    EXPECT_EQ(CheckCFGPID(context, c.pid), c.accepted) << c.name;
  }
}

}  // namespace KV_UNITY_ID
