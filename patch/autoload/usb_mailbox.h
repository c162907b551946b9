// The USB mailbox record: a PLA record at 0xEA08 with eight data bytes that makes the chip
// write a 32-bit aligned USB register at autoload, with a byte-enable mask. Chips whose USB
// identity registers cannot be written directly (UsbIdViaMailbox) get VID, PID and bcdDevice
// this way; GPIO_PATCH is a fixed mailbox record.
#ifndef PATCH_AUTOLOAD_USB_MAILBOX_H
#define PATCH_AUTOLOAD_USB_MAILBOX_H

#include <array>
#include <cstdint>
#include <optional>

inline constexpr uint16_t kUsbMailboxRegister = 0xEA08;
inline constexpr uint16_t kMailboxTargetVidPid = 0xC050;
inline constexpr uint16_t kMailboxTargetBcd = 0xC054;
inline constexpr uint16_t kMailboxTargetGpio = 0xD800;
inline constexpr uint8_t kMailboxEnableFlag = 0x80;

using MailboxRecord = std::array<uint8_t, 8>;

// Bytes 0-3 the register data (little-endian), 4-5 the aligned target (little-endian),
// 6 the byte-enable mask of bytes 0-3 plus 0x80, 7 zero.
MailboxRecord FillPlaAccessUsbMailBox(uint16_t target, uint32_t data, uint8_t byteMask);

MailboxRecord MailboxVid(uint16_t vid);                   // bytes 0-1, mask 0x83
MailboxRecord MailboxPid(uint16_t pid);                   // bytes 2-3, mask 0x8C
MailboxRecord MailboxVidPid(uint16_t vid, uint16_t pid);  // mask 0x8F
MailboxRecord MailboxBcd(uint16_t bcd);                   // target 0xC054, mask 0x83

// Write byte 2 of the register at 0xD800 with 0x00.
inline constexpr MailboxRecord kGpioPatchRecord = {0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x84, 0x00};

// A mailbox record taken apart.
struct MailboxFields {
  uint32_t data = 0;
  uint16_t target = 0;
  uint8_t byteMask = 0;  // without the 0x80 flag
};
MailboxFields ReadMailbox(const MailboxRecord& record);

#endif  // PATCH_AUTOLOAD_USB_MAILBOX_H
