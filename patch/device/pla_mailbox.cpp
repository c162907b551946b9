/*
 * Packs up to four bytes into one mailbox record, at the place in the double word that their
 * address gives them.
 */
#include "patch/device/pla_mailbox.h"

#include <cstring>

#include "patch/base/print.h"

uint32_t FillPlaAccessUsbMailBox(const IoRequest* context, const Adapter* adapter,
                                 PlaMailbox* mailbox, uint16_t address, const uint8_t* data,
                                 uint32_t length, uint8_t byteEnables) {
  const uint32_t offset = address & 3u;
  if (mailbox == nullptr || offset + length >= 5 || (data == nullptr && length != 0)) {
    Report(context, DBG_INFO, 0, "#%d FillPlaAccessUsbMailBox = %x\n", adapter->NicIndex, 0u);
    return 0;
  }
  // Mailbox bytes outside the written range keep their old content, so the byte enables have to
  // select the new ones: for 0xE81E the data starts at Data[2].
  mailbox->Address = static_cast<uint16_t>(address & 0xFFFC);
  if (length != 0) {
    std::memcpy(mailbox->Data.data() + offset, data, length);
  }
  mailbox->Control = static_cast<uint16_t>((byteEnables & 0x0F) | kPlaMailboxValid);
  return 1;
}
