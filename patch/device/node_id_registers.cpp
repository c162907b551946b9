/*
 * Moves a node ID between a six-byte array and the registers at a given type and address, as a
 * four-byte transfer followed by a two-byte one.
 */
#include "patch/device/node_id_registers.h"

#include "patch/device/guarded_access.h"

// When the second half fails, id may already hold four new bytes, so it is usable only after true.
bool ReadNodeIdRegisters(IoRequest* context, Adapter* adapter, AddressRegisters at, NodeId& id) {
  return ReadRegs(context, adapter, at.type, at.low, id.data(), 4) != 0 &&
         ReadRegs(context, adapter, at.type, static_cast<uint16_t>(at.low + 4), id.data() + 4, 2) !=
             0;
}

bool WriteNodeIdRegisters(IoRequest* context, Adapter* adapter, AddressRegisters at,
                          const NodeId& id) {
  return WriteRegs(context, adapter, at.type, at.low, id.data(), 4) != 0 &&
         WriteRegs(context, adapter, at.type, static_cast<uint16_t>(at.low + 4), id.data() + 4,
                   2) != 0;
}
