// Loads a node ID into the chip's live address registers, so the adapter uses a newly
// programmed MAC address without waiting for its next power-up.
#ifndef PATCH_DEVICE_NIC_MAC_ADDRESS_H
#define PATCH_DEVICE_NIC_MAC_ADDRESS_H

#include <cstdint>

#include "patch/base/io_request.h"

// The node ID is the one this run programmed (the eFuse table's when the target is the eFuse,
// the EEPROM table's otherwise) when the flow wrote one or the command is CMD_NODE_ID, else
// the one the chip holds. 3320 and 3330 families only; others are left alone. Returns 1, or 0
// when a transfer failed (nothing is written once a read has failed).
uint32_t UpdateNicMacAddress(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_NIC_MAC_ADDRESS_H
