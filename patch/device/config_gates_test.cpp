/*
 * Runs the four gate functions on an emulated chip. One table of cases serves two tests: the first
 * checks the new register value and the trace, the second that a failed read leads to no write.
 */
#include "patch/device/config_gates.h"

#include <gtest/gtest.h>

#include "patch/device/emulated_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using kvsim::Space;

using Gate = uint32_t (*)(IoRequest*, Adapter*);

struct Case {
  const char* name;
  Gate gate;
  Space space;
  uint16_t address;
  uint8_t width;
  uint32_t before;
  uint32_t after;
};

// The second row starts with the gate already open and expects no change.
const Case kCases[] = {
    {"PLAConfigEnable", PLAConfigEnable, Space::kPla, 0xE81C, 1, 0x15, 0xD5},
    {"PLAConfigEnable", PLAConfigEnable, Space::kPla, 0xE81C, 1, 0xC0, 0xC0},
    {"PLAConfigDisable", PLAConfigDisable, Space::kPla, 0xE81C, 1, 0xFF, 0x3F},
    {"USBConfigEnable", USBConfigEnable, Space::kUsb, 0xD428, 4, 0x12340001, 0x12348001},
    {"USBConfigDisable", USBConfigDisable, Space::kUsb, 0xD428, 4, 0xFFFFFFFF, 0xFFFF7FFF},
};

// Lowest byte first, the order PeekLe is expected to undo: 0x12340001 in four bytes becomes 01 00
// 34 12.
std::vector<uint8_t> Bytes(uint32_t value, uint8_t width) {
  std::vector<uint8_t> bytes(width);
  for (uint8_t i = 0; i < width; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return bytes;
}

TEST(ConfigGates, ChangeOnlyTheirBits) {
  for (const Case& c : kCases) {
    EmulatedNic nic({"chip=KVL3330vA"});
    nic.Poke(c.space, c.address, Bytes(c.before, c.width));
    // A marker just past the register shows up a write that is too wide.
    nic.Poke(c.space, c.address + c.width, {0x77});
    nic.context().DbgMsgLevel |= DBG_TRACE;
    StdoutCapture console;
    EXPECT_NE(c.gate(&nic.context(), &nic.adapter()), 0u) << c.name;
    EXPECT_EQ(nic.PeekLe(c.space, c.address, c.width), c.after) << c.name;
    EXPECT_EQ(nic.Peek(c.space, c.address + c.width, 1)[0], 0x77) << c.name;
    const std::string trace = std::string("#0 ") + c.name + " ====>\n#0 <==== " + c.name + "\n";
    EXPECT_EQ(nic.Log(), trace);
  }
}

// A value made from a register that could not be read is never written.
TEST(ConfigGates, FailedReadWritesNothing) {
  for (const Case& c : kCases) {
    EmulatedNic nic({"chip=KVL3330vA"});
    nic.Poke(c.space, c.address, Bytes(c.before, c.width));
    // Five failures use up all tries of a read (kDirectReadAttempts), so no retry can rescue it.
    nic.AddFault("transfer,dir=read,count=5");
    // Counting starts afresh here, so the writes checked below are those of the gate alone.
    nic.sim().ResetStats();
    StdoutCapture console;
    EXPECT_EQ(c.gate(&nic.context(), &nic.adapter()), 0u) << c.name;
    EXPECT_EQ(nic.sim().stats().writes, 0u) << c.name;
    EXPECT_EQ(nic.PeekLe(c.space, c.address, c.width), c.before) << c.name;
  }
}

}  // namespace KV_UNITY_ID
