/*
 * Tests the driver rules at three depths. A table of boundary versions checks the pure decision, a
 * walk over the rows checks that the table has neither gaps nor duplicates, and the fixture tests
 * run ApplyDriverVersion on a context. The last group covers what the pure rule cannot show: how
 * partner adapters are recognised, what is stored, and which lines are traced.
 */
#include "patch/adapter/driver_version_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/base/debug_levels.h"
#include "patch/base/result_codes.h"
#include "patch/base/vendor_id.h"
#include "tests/support/profile_test_support.h"

namespace KV_UNITY_ID {

// Short name that keeps the rows of the case table on one line.
constexpr uint32_t kTooOld = E_PG_CHECK_DRIVER_INST;

// A row gives the inputs of DriverVersionRule and the two halves of its decision. A pass with
// level 0 and a refusal both have level 0, so the result has to be compared as well.
struct RuleCase {
  uint32_t os;
  uint32_t family;
  // Matters only on code 7. There 0x8000A on the 3320 family passes at level 1 for a partner and
  // is too old for anyone else.
  bool partner;
  uint32_t version;
  uint32_t result;
  uint8_t level;
};

// Boundaries of every rule: just below the minimum, at it, around the level step.
const RuleCase kRuleCases[] = {
    // XP class (2) and Server 2003 class (3).
    {2, FAMILY_3320, false, 0x50004, kTooOld, 0},
    {2, FAMILY_3320, false, 0x50005, 0, 0},
    {3, FAMILY_3320, false, 0x50006, 0, 1},
    {3, FAMILY_3330, false, 0x50000, kTooOld, 0},
    {2, FAMILY_3330, false, 0x50001, 0, 1},
    {3, FAMILY_3360, false, 0x00001, 0, 2},
    {2, FAMILY_3480, false, 0x50004, kTooOld, 0},
    {3, FAMILY_3480, false, 0x50005, 0, 0},
    {2, FAMILY_3480, false, 0x50006, 0, 1},
    {3, 0, false, 0x00000, 0, 0},
    // Vista class.
    {4, FAMILY_3320, false, 0x60009, kTooOld, 0},
    {4, FAMILY_3320, false, 0x6000A, 0, 0},
    {4, FAMILY_3320, false, 0x6000B, 0, 1},
    {4, FAMILY_3330, false, 0x60000, kTooOld, 0},
    {4, FAMILY_3330, false, 0x60001, 0, 1},
    {4, FAMILY_3360, false, 0x10000, 0, 2},
    {4, FAMILY_3480, false, 0x60009, kTooOld, 0},
    {4, FAMILY_3480, false, 0x6000B, 0, 1},
    {4, 0, false, 0x00001, 0, 0},
    // Windows 7 class.
    {5, FAMILY_3320, false, 0x70009, kTooOld, 0},
    {5, FAMILY_3320, false, 0x7000A, 0, 0},
    {5, FAMILY_3320, false, 0x7000B, 0, 1},
    {5, FAMILY_3330, false, 0x70000, kTooOld, 0},
    {5, FAMILY_3330, false, 0x70001, 0, 1},
    {5, FAMILY_3360, false, 0x00000, 0, 2},
    {5, FAMILY_3480, false, 0x7000A, 0, 0},
    {5, 0, false, 0x00000, 0, 0},
    // Windows 8 class.
    {6, FAMILY_3320, false, 0x80006, kTooOld, 0},
    {6, FAMILY_3320, false, 0x80007, 0, 0},
    {6, FAMILY_3320, false, 0x80009, 0, 0},
    {6, FAMILY_3320, false, 0x8000A, 0, 1},
    {6, FAMILY_3330, false, 0x80000, kTooOld, 0},
    {6, FAMILY_3330, false, 0x80001, 0, 0},
    {6, FAMILY_3330, false, 0x80002, 0, 1},
    {6, FAMILY_3360, false, 0x00000, 0, 2},
    {6, FAMILY_3480, false, 0x80006, kTooOld, 0},
    {6, FAMILY_3480, false, 0x8000A, 0, 1},
    {6, 0, false, 0x00000, 0, 0},
    // Windows 10 class.
    {7, FAMILY_3320, false, 0xA0000, kTooOld, 0},
    {7, FAMILY_3320, false, 0xA0001, 0, 2},
    {7, FAMILY_3320, true, 0xA0001, 0, 2},
    {7, FAMILY_3320, true, 0x80009, kTooOld, 0},
    {7, FAMILY_3320, true, 0x8000A, 0, 1},
    {7, FAMILY_3320, false, 0x8000A, kTooOld, 0},
    {7, FAMILY_3330, false, 0xA0000, kTooOld, 0},
    {7, FAMILY_3330, false, 0xA0001, 0, 2},
    {7, FAMILY_3330, true, 0x80012, kTooOld, 0},
    {7, FAMILY_3330, true, 0x80013, 0, 1},
    {7, FAMILY_3330, true, 0xA0000, 0, 1},
    {7, FAMILY_3330, false, 0x80013, kTooOld, 0},
    {7, FAMILY_3360, false, 0x00000, 0, 2},
    {7, FAMILY_3480, false, 0x80009, kTooOld, 0},
    {7, FAMILY_3480, false, 0x8000A, 0, 1},
    {7, FAMILY_3480, false, 0xA0000, 0, 1},
    {7, FAMILY_3480, false, 0xA0001, 0, 2},
    {7, 0, true, 0xA0000, kTooOld, 0},
    {7, 0, false, 0xA0001, 0, 2},
    // Codes without a rule pass without a level.
    {0, FAMILY_3320, false, 0, 0, 0},
    {1, FAMILY_3330, false, 0, 0, 0},
    {8, FAMILY_3330, false, 0, 0, 0},
    // Several family bits: the first of 2, 4, 16, 8 decides.
    {5, FAMILY_3320 | FAMILY_3330, false, 0x70001, kTooOld, 0},
    {5, FAMILY_3360 | FAMILY_3480, false, 0x00000, 0, 2},
};

TEST(DriverVersionRule, DecidesByOsFamilyAndVersion) {
  for (const RuleCase& c : kRuleCases) {
    const DriverVersionDecision decision = DriverVersionRule(c.os, c.family, c.partner, c.version);
    // The message repeats all the inputs, with the version in hex as in the table, because the
    // loop does not otherwise tell which row failed.
    EXPECT_EQ(decision.result, c.result) << "os " << c.os << " family " << c.family << " partner "
                                         << c.partner << " version 0x" << std::hex << c.version;
    EXPECT_EQ(decision.level, c.level) << "os " << c.os << " family " << c.family << " partner "
                                       << c.partner << " version 0x" << std::hex << c.version;
  }
}

// Guards the table itself. With no row for a pair, the rule would let every driver pass without a
// level; with two, the second would never be used, since the search stops at the first match.
TEST(DriverVersionRule, EveryOsCodeAndFamilyHasExactlyOneRow) {
  for (uint32_t os = kFirstCheckedOs; os <= kLastCheckedOs; ++os) {
    // The four family bits and 0, which stands for a chip of no known family.
    for (uint32_t family : {0u, 2u, 4u, 8u, 16u}) {
      int rows = 0;
      for (const DriverVersionRow& row : DriverVersionRows()) {
        // Adds 1 for a match and 0 otherwise, using the same test as the lookup.
        rows += (row.osCodes & (1u << os)) != 0 && row.families == family;
        EXPECT_GE(row.tierCount, 1);
        // The decision loop indexes tiers up to tierCount, so a larger count would read past the
        // array.
        EXPECT_LE(row.tierCount, row.tiers.size());
      }
      EXPECT_EQ(rows, 1) << "os " << os << " family " << family;
    }
  }
}

class ApplyDriverVersionTest : public ProfileTest {
 protected:
  // Adapter 1 as a chip with the given profile flag and USB vendor ID.
  Adapter& Partner(int32_t family, uint32_t oemIdCheck, uint16_t vendorId) {
    // The IC code only makes the chip plausible for its family; the driver rule does not look at
    // it.
    Adapter& adapter = Chip(family, family == FAMILY_3330 ? 8 : 4, 9, 4, 1);
    adapter.Device.UsbVendorId = vendorId;
    // Set by hand because no profile setup runs here, and the rule takes the family from the
    // context, not from the adapter.
    Context().FamilyBits = static_cast<uint32_t>(family);
    Context().OemIdCheck = oemIdCheck;
    return adapter;
  }

  uint32_t Apply(Adapter& adapter, uint32_t os, uint32_t version) {
    // Collects what the call prints, so that the trace tests can compare the exact text.
    StdoutCapture capture;
    const uint32_t result = ApplyDriverVersion(&Context(), &adapter, os, version);
    console_ = capture.Text();
    return result;
  }
};

// Only the first row meets both conditions for a partner. The other two each miss one and are
// refused the same driver.
TEST_F(ApplyDriverVersionTest, PartnerAdaptersAreThoseWithACustomerVendorId) {
  struct Case {
    const char* name;
    uint32_t oemIdCheck;
    uint16_t vendorId;
    uint32_t result;
    uint8_t level;
  };
  const Case cases[] = {
      {"customer VID on an OEM product", 1, 0x1234, 0, 1},
      {"vendor's own VID on an OEM product", 1, kVendorUsbVendorId, kTooOld, 0},
      {"customer VID on a plain product", 0, 0x1234, kTooOld, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed between rows: a refusal does not write the level, so the 1 from the first row would
    // otherwise still be there when the second expects 0.
    Context().DriSuppPGModeVer = 0;
    Adapter& adapter = Partner(FAMILY_3330, c.oemIdCheck, c.vendorId);
    // On code 7 this version is below 0xA0001 but exactly the partner minimum of the 3330 family,
    // so partner status alone decides.
    EXPECT_EQ(Apply(adapter, 7, 0x80013), c.result);
    EXPECT_EQ(Context().DriSuppPGModeVer, c.level);
    // Holds for the refused rows too, since the version is stored before the decision.
    EXPECT_EQ(Context().DriverVersion, 0x80013u);
  }
}

// Checks both trace lines, in order, on the console and in the log. Version 0x70001 is the minimum
// for the 3330 family on code 5 and gives level 1 at once.
TEST_F(ApplyDriverVersionTest, TracesTheVersionAndTheLevel) {
  Context().DbgMsgLevel |= DBG_TRACE;
  Adapter& adapter = Partner(FAMILY_3330, 0, kVendorUsbVendorId);
  EXPECT_EQ(Apply(adapter, 5, 0x70001), 0u);
  EXPECT_EQ(Context().DriSuppPGModeVer, 1);
  // The number after the sign is the adapter's NicIndex, here 1, and the version is printed in hex
  // without a prefix.
  const std::string expected = "#1 Driver version = 70001\n#1 DriSuppPGModeVer = 1\n";
  EXPECT_EQ(Console(), expected);
  EXPECT_EQ(Log(), expected);
}

// One below the minimum of 0x70001: the call fails and the level keeps the 0 it had.
TEST_F(ApplyDriverVersionTest, TooOldDriverLeavesTheLevelAlone) {
  Context().DbgMsgLevel |= DBG_TRACE;
  Adapter& adapter = Partner(FAMILY_3330, 0, kVendorUsbVendorId);
  EXPECT_EQ(Apply(adapter, 5, 0x70000), kTooOld);
  EXPECT_EQ(Context().DriSuppPGModeVer, 0);
  // The level line appears for a refusal as well, showing the value held in the context.
  EXPECT_EQ(Console(), "#1 Driver version = 70000\n#1 DriSuppPGModeVer = 0\n");
}

// Code 1 lies just below the checked range, so no row is consulted and the driver passes whatever
// its version.
TEST_F(ApplyDriverVersionTest, UnknownWindowsVersionIsReportedAndPasses) {
  // Only the info level is added, which is why the version trace is absent from the expected text.
  Context().DbgMsgLevel |= DBG_INFO;
  Adapter& adapter = Partner(FAMILY_3320, 0, kVendorUsbVendorId);
  EXPECT_EQ(Apply(adapter, 1, 0x10000), 0u);
  // The message has no line break, and the early return means that no level line follows it.
  EXPECT_EQ(Console(), "Unknown windows version");
  EXPECT_EQ(Log(), "Unknown windows version");
  // The version is recorded even though nothing judged it.
  EXPECT_EQ(Context().DriverVersion, 0x10000u);
  EXPECT_EQ(Context().DriSuppPGModeVer, 0);
}

}  // namespace KV_UNITY_ID
