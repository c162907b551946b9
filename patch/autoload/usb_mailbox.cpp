/*
 * Packs USB register writes into eight-byte mailbox records and takes such records apart. The
 * identity helpers only choose target, data position and byte mask; one packing function owns the
 * layout, and ReadMailbox must mirror its byte order.
 */
#include "patch/autoload/usb_mailbox.h"

MailboxRecord FillPlaAccessUsbMailBox(uint16_t target, uint32_t data, uint8_t byteMask) {
  return {static_cast<uint8_t>(data),
          static_cast<uint8_t>(data >> 8),
          static_cast<uint8_t>(data >> 16),
          static_cast<uint8_t>(data >> 24),
          static_cast<uint8_t>(target),
          static_cast<uint8_t>(target >> 8),
          static_cast<uint8_t>((byteMask & 0x0F) | kMailboxEnableFlag),
          0x00};
}

MailboxRecord MailboxVid(uint16_t vid) {
  return FillPlaAccessUsbMailBox(kMailboxTargetVidPid, vid, 0x3);
}

// Vendor and product ID share one 32-bit register, so 0x3320 becomes data 0x33200000 and mask 0xC
// leaves the vendor ID's bytes alone.
MailboxRecord MailboxPid(uint16_t pid) {
  return FillPlaAccessUsbMailBox(kMailboxTargetVidPid, static_cast<uint32_t>(pid) << 16, 0xC);
}

MailboxRecord MailboxVidPid(uint16_t vid, uint16_t pid) {
  return FillPlaAccessUsbMailBox(kMailboxTargetVidPid, vid | (static_cast<uint32_t>(pid) << 16),
                                 0xF);
}

MailboxRecord MailboxBcd(uint16_t bcd) {
  return FillPlaAccessUsbMailBox(kMailboxTargetBcd, bcd, 0x3);
}

MailboxFields ReadMailbox(const MailboxRecord& record) {
  MailboxFields fields;
  // The top byte is made unsigned first, as 0x80 or more shifted by 24 would overflow an int.
  fields.data =
      record[0] | (record[1] << 8) | (record[2] << 16) | (static_cast<uint32_t>(record[3]) << 24);
  fields.target = static_cast<uint16_t>(record[4] | (record[5] << 8));
  fields.byteMask = record[6] & 0x0F;
  return fields;
}
