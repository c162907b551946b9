/*
 * Checks node ID counting, serial number counting and the station address test with small tables
 * of inputs and expected answers.
 */
#include "patch/autoload/node_id.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/autoload/serial_number.h"

namespace KV_UNITY_ID {

TEST(NextNodeId, CountsInTheLastThreeBytes) {
  struct Case {
    NodeIdBytes nodeId;
    NodeIdBytes next;
    bool poolUsedUp;
  };
  // The rows carry out of byte 5, then byte 4, then wrap byte 3. The last row starts with 0xFF in
  // byte 3, a value the counter does not produce itself, and must still wrap and count as used up.
  const Case cases[] = {
      {{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}, {0x02, 0xC5, 0xA1, 0x68, 0x00, 0x02}, false},
      {{0x02, 0xC5, 0xA1, 0x68, 0x00, 0xFF}, {0x02, 0xC5, 0xA1, 0x68, 0x01, 0x00}, false},
      {{0x02, 0xC5, 0xA1, 0x68, 0xFF, 0xFF}, {0x02, 0xC5, 0xA1, 0x69, 0x00, 0x00}, false},
      // Byte 3 skips 0xFF, and the prefix never changes.
      {{0x02, 0xC5, 0xA1, 0xFD, 0xFF, 0xFF}, {0x02, 0xC5, 0xA1, 0xFE, 0x00, 0x00}, false},
      {{0x02, 0xC5, 0xA1, 0xFE, 0xFF, 0xFF}, {0x02, 0xC5, 0xA1, 0x00, 0x00, 0x00}, true},
      {{0x02, 0xC5, 0xA1, 0xFF, 0xFF, 0xFF}, {0x02, 0xC5, 0xA1, 0x00, 0x00, 0x00}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextNodeId(c.nodeId), c.next);
    EXPECT_EQ(NodeIdPoolUsedUp(c.nodeId), c.poolUsedUp);
  }
}

TEST(NextSerialNumber, CountsAsSixHexDigits) {
  struct Case {
    std::string serial;
    std::string next;
  };
  // Carries run in hex: F rolls to 0 and raises the digit before it, 9 is followed by A, and the
  // highest number wraps to zeros without an error.
  const Case cases[] = {
      {"12345F", "123460"},
      {"123459", "12345A"},
      {"00000F", "000010"},
      {"FFFFFF", "000000"},
  };
  for (const Case& c : cases) {
    SerialChars chars{};
    std::copy(c.serial.begin(), c.serial.end(), chars.begin());
    const SerialChars next = NextSerialNumber(chars);
    EXPECT_EQ(std::string(next.begin(), next.end()), c.next) << c.serial;
  }
}

TEST(IsStationNodeId, RefusesGroupAddressesAndAllZeros) {
  struct Case {
    NodeIdBytes nodeId;
    bool station;
  };
  const Case cases[] = {
      {{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}, true},  {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, true},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false}, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
      {{0x03, 0xC5, 0xA1, 0x68, 0x00, 0x01}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsStationNodeId(c.nodeId), c.station) << int{c.nodeId[0]} << " " << int{c.nodeId[5]};
  }
  // The first five bytes of an ID accepted above: only the length can refuse it.
  EXPECT_FALSE(IsStationNodeId(std::span(cases[0].nodeId).first(5)));
}

}  // namespace KV_UNITY_ID
