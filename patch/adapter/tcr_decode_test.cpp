/*
 * Feeds raw register values to both decoders and compares each field of the result. The rows cover
 * the listed revisions, unknown revisions of known families, values outside every family, and bits
 * the masks must ignore. No context or adapter is needed, as the decoders work on the value alone.
 */
#include "patch/adapter/tcr_decode.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/base/io_request.h"

namespace KV_UNITY_ID {

TEST(DecodeTcr, FamilyRevisionAndName) {
  struct Case {
    uint16_t value;
    bool identified;
    int32_t family;
    int32_t icCode;
    bool unknownChip;
    const char* name;
  };
  // 0x6400 differs from 0x6000 in a bit the revision mask covers, so it lands on the catch-all
  // row. 0x3C10 has revision bits like a real chip, but no row has family 0x3000.
  const Case cases[] = {
      {0x4C00, true, FAMILY_3320, 3, false, "KR1125A"},
      {0x4C10, true, FAMILY_3320, 4, false, "KR1125B"},
      {0x4800, true, FAMILY_3320, 5, false, "KR1125B"},
      {0x4C20, true, FAMILY_3320, 4, true, "KR1125B Unknown Chip"},
      {0x5C00, true, FAMILY_3330, 6, false, "KR1170A"},
      {0x5C10, true, FAMILY_3330, 7, false, "KR1170B"},
      {0x5C20, true, FAMILY_3330, 8, false, "KR1170C"},
      {0x5C30, true, FAMILY_3330, 9, false, "KR1170D"},
      {0x5C3F, true, FAMILY_3330, 9, false, "KR1170D"},  // bits outside both masks
      {0x5C40, true, FAMILY_3330, 9, true, "KR1170 Unknown Chip"},
      {0x6000, true, FAMILY_3330, 10, false, "KR1331A"},
      {0x6010, true, FAMILY_3330, 11, false, "KR1331B"},
      {0x6400, true, FAMILY_3330, 11, true, "KR1331 Unknown Chip"},
      {0x7020, true, FAMILY_3360, 13, false, "KR1386A"},
      {0x7030, true, FAMILY_3360, 14, false, "KR1386B"},
      {0x7000, true, FAMILY_3360, 14, true, "KR1386 Unknown Chip"},
      {0xCC10, true, FAMILY_3320, 4, false, "KR1125B"},  // bit 15 is no family bit
      {0x0000, false, 0, 0, false, nullptr},
      {0x3C10, false, 0, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    const TcrIdentity id = DecodeTcr(c.value);
    EXPECT_EQ(id.identified, c.identified) << std::hex << c.value;
    EXPECT_EQ(id.family, c.family) << std::hex << c.value;
    EXPECT_EQ(id.icCode, c.icCode) << std::hex << c.value;
    EXPECT_EQ(id.unknownChip, c.unknownChip) << std::hex << c.value;
    // Checked for unidentified values too: 0x3C10 must still report 0x3000 here and 0x3C10 as its
    // revision. The masks are written out, so changing one in the decoder makes this fail.
    EXPECT_EQ(id.tmpTcr, c.value & 0x7000) << std::hex << c.value;
    EXPECT_EQ(id.icVerId, c.value & 0x7CF0) << std::hex << c.value;
    // A std::string must not be built from a null pointer, so null becomes empty text on both
    // sides; the comparison is then by content, not by address.
    EXPECT_EQ(std::string(id.name != nullptr ? id.name : ""), c.name != nullptr ? c.name : "")
        << std::hex << c.value;
  }
}

TEST(DecodeDashTcr, OnlyTheKnownRevisionsOfTheFamily) {
  struct Case {
    uint32_t value;
    bool identified;
    uint16_t tmpTcr;
    uint16_t icVerId;
  };
  // 0x50800000 shows the bit both masks share: it turns the family into 0x5080, which is refused,
  // and also appears in the revision. 0x50010000 sets a high-half bit outside both masks and is
  // still identified.
  const Case cases[] = {
      {0x50000000, true, 0x5000, 0x00},  {0x50101234, true, 0x5000, 0x10},
      {0x5020FFFF, true, 0x5000, 0x20},  {0x50300000, false, 0x5000, 0x30},
      {0x50400000, false, 0x5000, 0x40}, {0x50800000, false, 0x5080, 0x80},
      {0x40100000, false, 0x4000, 0x10}, {0x50010000, true, 0x5000, 0x00},
      {0x00005010, false, 0x0000, 0x00},  // the low half says nothing
  };
  for (const Case& c : cases) {
    const TcrIdentity id = DecodeDashTcr(c.value);
    EXPECT_EQ(id.identified, c.identified) << std::hex << c.value;
    EXPECT_EQ(id.tmpTcr, c.tmpTcr) << std::hex << c.value;
    EXPECT_EQ(id.icVerId, c.icVerId) << std::hex << c.value;
    // Family and IC code are not in the rows because they follow from identified: fixed values on
    // a match, 0 otherwise.
    EXPECT_EQ(id.family, c.identified ? FAMILY_3480 : 0) << std::hex << c.value;
    EXPECT_EQ(id.icCode, c.identified ? 12 : 0) << std::hex << c.value;
  }
}

}  // namespace KV_UNITY_ID
