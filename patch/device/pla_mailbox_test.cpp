/*
 * Checks the mailbox filling against a table of addresses, lengths and byte enables, then the
 * message printed on a refusal. Each table case starts from a mailbox filled with 0xEE, so the
 * expected values show which bytes were written and which were left alone.
 */
#include "patch/device/pla_mailbox.h"

#include <gtest/gtest.h>

#include "patch/base/debug_levels.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

TEST(FillPlaAccessUsbMailBox, DataInsideOneDoubleWord) {
  struct Case {
    uint16_t address;
    std::vector<uint8_t> data;
    uint8_t byteEnables;
    uint32_t result;
    uint16_t mailboxAddress;
    std::array<uint8_t, 4> mailboxData;
    uint16_t control;
  };
  // In the 0xE81F case with one byte, enables 0x18 lose bit 4: 0x08 | 0x80 = 0x88. The last two
  // cases reach 1 + 4 = 5 and 3 + 2 = 5, one past the double word, so the mailbox must stay
  // untouched.
  const Case cases[] = {
      {0xE81C, {0x11, 0x22, 0x33, 0x44}, 0x0F, 1, 0xE81C, {0x11, 0x22, 0x33, 0x44}, 0x8F},
      {0xE81E, {0x11, 0x22}, 0x0C, 1, 0xE81C, {0xEE, 0xEE, 0x11, 0x22}, 0x8C},
      {0xE81F, {0x11}, 0x18, 1, 0xE81C, {0xEE, 0xEE, 0xEE, 0x11}, 0x88},
      {0xE81D, {0x11, 0x22, 0x33}, 0x0E, 1, 0xE81C, {0xEE, 0x11, 0x22, 0x33}, 0x8E},
      {0xE81D, {0x11, 0x22, 0x33, 0x44}, 0x1E, 0, 0xEEEE, {0xEE, 0xEE, 0xEE, 0xEE}, 0xEEEE},
      {0xE81F, {0x11, 0x22}, 0x18, 0, 0xEEEE, {0xEE, 0xEE, 0xEE, 0xEE}, 0xEEEE},
  };
  auto context = CreateIoRequest(nullptr);
  Adapter adapter{};
  for (const Case& c : cases) {
    PlaMailbox mailbox{{0xEE, 0xEE, 0xEE, 0xEE}, 0xEEEE, 0xEEEE};
    StdoutCapture console;
    EXPECT_EQ(FillPlaAccessUsbMailBox(context.get(), &adapter, &mailbox, c.address, c.data.data(),
                                      static_cast<uint32_t>(c.data.size()), c.byteEnables),
              c.result)
        << std::hex << c.address;
    EXPECT_EQ(mailbox.Address, c.mailboxAddress) << std::hex << c.address;
    EXPECT_EQ(mailbox.Data, c.mailboxData) << std::hex << c.address;
    EXPECT_EQ(mailbox.Control, c.control) << std::hex << c.address;
  }
  const uint8_t data[1] = {0x11};
  EXPECT_EQ(FillPlaAccessUsbMailBox(context.get(), &adapter, nullptr, 0xE81C, data, 1, 0x01), 0u);
}

TEST(FillPlaAccessUsbMailBox, RefusalIsReported) {
  auto context = CreateIoRequest(nullptr);
  // The refusal is reported at DBG_INFO, so that bit is put into the message mask first.
  context->DbgMsgLevel |= DBG_INFO;
  Adapter adapter{};
  adapter.NicIndex = 3;
  PlaMailbox mailbox{};
  const uint8_t data[4] = {};
  StdoutCapture console;
  // Offset 2 plus 3 bytes is 5, the smallest sum that is refused.
  EXPECT_EQ(FillPlaAccessUsbMailBox(context.get(), &adapter, &mailbox, 0xE812, data, 3, 0x3C), 0u);
  EXPECT_EQ(console.Text(), "#3 FillPlaAccessUsbMailBox = 0\n");
}

}  // namespace KV_UNITY_ID
