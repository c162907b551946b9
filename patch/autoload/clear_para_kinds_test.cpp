/*
 * Pins the mask bit of each record kind, the address comparison, and the chip families that know
 * the UPHY kinds. The matching cases form a table run through one parameterized test, so each row
 * passes or fails under its own name.
 */
#include "patch/autoload/clear_para_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include "patch/base/io_request.h"

namespace KV_UNITY_ID {

// The expected bits are plain numbers, not the CLR_PARA names, so renumbering the enum fails here.
// The last three kinds must give 0.
TEST(ClearParaKinds, EveryRegisterKindHasItsOwnBitAndTheOneByteKindsNone) {
  struct Row {
    RecordKind kind;
    uint32_t bit;
  };
  const Row rows[] = {
      {RecordKind::PlaAccess, 0x01},       {RecordKind::UsbAccess, 0x02},
      {RecordKind::GphyAccess, 0x04},      {RecordKind::Uphy20Access, 0x08},
      {RecordKind::Uphy30Access, 0x10},    {RecordKind::SwDefinedAccess, 0x20},
      {RecordKind::DashOcpAccessV2, 0x40}, {RecordKind::InvalidCommand, 0},
      {RecordKind::EndOfAutoload, 0},      {RecordKind::Unknown, 0},
  };
  for (const Row& r : rows) {
    // The kind is cast because a scoped enum has no stream output of its own.
    EXPECT_EQ(ClearKindBit(r.kind), r.bit) << static_cast<int>(r.kind);
  }
}

struct MatchCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest demands.
  const char* name;
  RecordKind kind;
  uint32_t address;
  uint32_t mask;
  uint32_t value;
  bool anyAddress;
  bool matches;
};

// GoogleTest finds this by argument lookup and shows the row's name in a failure in place of the
// raw bytes of the struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

class ClearMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ClearMatch, ComparesThePartOfTheValueItsKindCarries) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(ClearMatches(c.kind, c.address, c.mask, c.value, c.anyAddress), c.matches);
}

// PlaKindNotInTheMask has the right address but mask 0x02 against bit 0x01. The two MaskOnly rows
// set anyAddress with value 0, so the address 0xC0B6 plays no part and the mask alone decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearMatch,
    ::testing::Values(
        MatchCase{"PlaAtItsAddress", RecordKind::PlaAccess, 0xE85B, 0x01, 0xE85B, false, true},
        MatchCase{"PlaKindNotInTheMask", RecordKind::PlaAccess, 0xE85B, 0x02, 0xE85B, false, false},
        MatchCase{"UsbAtAnotherAddress", RecordKind::UsbAccess, 0xD802, 0x02, 0xD803, false, false},
        MatchCase{"GphyAtItsAddress", RecordKind::GphyAccess, 0xA408, 0x04, 0xA408, false, true},
        MatchCase{"Uphy20ByTheLowByte", RecordKind::Uphy20Access, 0x05, 0x08, 0x05, false, true},
        MatchCase{"SwDefinedAtAnotherChannel", RecordKind::SwDefinedAccess, 0x03, 0x20, 0x04, false,
                  false},
        MatchCase{"DashOcpByTheWholeValue", RecordKind::DashOcpAccessV2, 0x1234ABCD, 0x40,
                  0x1234ABCD, false, true},
        MatchCase{"MaskOnlyMatchesAnyAddress", RecordKind::UsbAccess, 0xC0B6, 0x02, 0, true, true},
        MatchCase{"MaskOnlyStillNeedsTheKind", RecordKind::UsbAccess, 0xC0B6, 0x01, 0, true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// 3320 has the first UPHY kind but not the second, 3360 is checked for the second, and 3480 is
// refused the first. A PLA record passes on 3480 because kinds other than the two UPHY ones do not
// depend on the family.
TEST(ClearParaKinds, UphyKindsBelongToTheFamiliesWithSuchAPhy) {
  EXPECT_TRUE(ClearKindKnownToChip(RecordKind::Uphy20Access, FAMILY_3320));
  EXPECT_FALSE(ClearKindKnownToChip(RecordKind::Uphy20Access, FAMILY_3480));
  EXPECT_FALSE(ClearKindKnownToChip(RecordKind::Uphy30Access, FAMILY_3320));
  EXPECT_TRUE(ClearKindKnownToChip(RecordKind::Uphy30Access, FAMILY_3360));
  EXPECT_TRUE(ClearKindKnownToChip(RecordKind::PlaAccess, FAMILY_3480));
}

}  // namespace KV_UNITY_ID
