/*
 * Checks the mailbox records byte by byte against literal values, then packs one and reads it
 * back, so a layout error made alike in packing and reading still shows up.
 */
#include "patch/autoload/usb_mailbox.h"

#include <gtest/gtest.h>

namespace KV_UNITY_ID {

TEST(UsbMailbox, RecordsForTheIdentityRegisters) {
  struct Case {
    const char* name;
    MailboxRecord record;
    MailboxRecord expected;
  };
  // The last case ties the hand-written GPIO constant to the packing function: mask 0x4 plus the
  // flag gives 0x84.
  const Case cases[] = {
      {"Vid", MailboxVid(0x3A7E), {0x7E, 0x3A, 0x00, 0x00, 0x50, 0xC0, 0x83, 0x00}},
      {"Pid", MailboxPid(0x3320), {0x00, 0x00, 0x20, 0x33, 0x50, 0xC0, 0x8C, 0x00}},
      {"VidPid", MailboxVidPid(0x3A7E, 0x3320), {0x7E, 0x3A, 0x20, 0x33, 0x50, 0xC0, 0x8F, 0x00}},
      {"Bcd", MailboxBcd(0x3104), {0x04, 0x31, 0x00, 0x00, 0x54, 0xC0, 0x83, 0x00}},
      {"Gpio", FillPlaAccessUsbMailBox(kMailboxTargetGpio, 0, 0x4), kGpioPatchRecord},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.record, c.expected) << c.name;
  }
}

TEST(UsbMailbox, ReadBackGivesTheFields) {
  const MailboxFields fields = ReadMailbox(MailboxVidPid(0x3A7E, 0x1234));
  EXPECT_EQ(fields.data, 0x12343A7Eu);
  // The flag bit is gone from the mask read back: 0x8F gives 0xF.
  EXPECT_EQ(fields.target, kMailboxTargetVidPid);
  EXPECT_EQ(fields.byteMask, 0xF);
}

}  // namespace KV_UNITY_ID
