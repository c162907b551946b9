// The USB identity (vendor ID, product ID, bcdDevice) an item table stands for, as values.
// Writers and the changed-item count compare values, not record bytes: on chips that take
// their identity through the USB mailbox the same VID comes as a VID block, or merged with
// the PID in one block, and the chip holds whatever the last block for each register set.
#ifndef PATCH_AUTOLOAD_USB_IDENTITY_H
#define PATCH_AUTOLOAD_USB_IDENTITY_H

#include <cstdint>
#include <optional>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

struct UsbIdentity {
  std::optional<uint16_t> vid;
  std::optional<uint16_t> pid;
  std::optional<uint16_t> bcd;
};

// The values one identity item (VID, PID or BCD_DEVICE) of the chip of `context` carries: two
// bytes low first, or a mailbox block, which may carry VID and PID together. Nothing for an
// absent item or another id.
UsbIdentity UsbIdentityOfItem(const IoRequest& context, ItemId id, const ConfigItem& item);

// The identity a whole table stands for. For a table parsed from content (which keeps the
// last record of each item) this is what the chip holds now: the last block that set the
// VID, the last that set the PID.
UsbIdentity UsbIdentityOf(const IoRequest& context, const ItemTable& table);

// True for VID, PID and BCD_DEVICE.
bool UsbIdentityItem(ItemId id);

// Whether `item` (of a CFG table) asks for something `held` lacks or holds otherwise.
bool UsbIdentityChanged(const IoRequest& context, ItemId id, const ConfigItem& item,
                        const UsbIdentity& held);

#endif  // PATCH_AUTOLOAD_USB_IDENTITY_H
