// The eFuse patch table: 64 entries of register settings and fixed record sequences that the
// tool adds by chip code, configuration values and options. The selection marks the entries
// the chip needs and leaves out every patch the eFuse already holds; the entries are then
// written in index order.
#ifndef PATCH_EFUSE_EFUSE_PATCH_TABLE_H
#define PATCH_EFUSE_EFUSE_PATCH_TABLE_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// Entries of the U2 patches the built-in job adds.
inline constexpr uint32_t kPatchU2SuspendPhy = 49;
inline constexpr uint32_t kPatchU2UnknownFirst = 50;
inline constexpr uint32_t kPatchU2UnknownLast = 53;

// The U2 unknown-device sequence: four records (USB 0xFC27, USB 0xF800, PLA 0xEA08,
// USB 0xFC38), 30 bytes.
std::span<const uint8_t> U2UnknownDeviceSequence();

// Marks entry `index` to be written with `length` bytes of `data` (null: the entry's fixed
// value).
void EnableEfusePatch(IoRequest* context, uint32_t index, uint8_t length, const uint8_t* data);

// What the selection takes from the configuration (the CFG or EEPROM item tables) besides the
// chip, the options and the eFuse content.
struct EfusePatchInputs {
  bool eepromTypeStrapPending;  // the EEPROM-type strap record is to reach the eFuse
  bool spiFlashEnabled;         // SPI_FLASH_EN valid and on
  bool ecmFlowControl;          // ECM_FLOW_CTRL valid and on
  bool noRemoteWakeup;          // NO_REMOTE_WAKEUP on in the target's table
  bool selfPowerOn;             // the CFG asked for self power on
  bool selfPowerOff;            // ... or off
  bool customerIdsConfigured;   // the target's table holds a customer VID/PID pair
};

// The customer IDs some patches are for (build constants).
inline constexpr uint16_t kCustomerVid = 0x5F2D;
inline constexpr uint16_t kCustomerPidList[] = {0x0C31, 0x0C32, 0x0C33};
inline constexpr uint16_t kCustomerPidExtra = 0x0C3A;
bool IsCustomerPid(uint16_t pid);

// Zeroes the table and marks the patches the chip needs. 0, E_PG_EFUSE_FULL when a sequence
// found in the eFuse has no room behind it (reported), or the code of a read that failed
// while the eFuse was looked at (reported; nothing is left enabled).
uint32_t SetEfusePatchTable(IoRequest* context, Adapter* adapter, const EfusePatchInputs& inputs);

// The built-in job's U2 patches instead of a CFG's (entries 49-53), each when the eFuse does
// not hold it yet. 0, E_PG_EFUSE_FULL (reported) or the code of a failed read, which leaves
// nothing enabled.
uint32_t SetSptoolPatches(IoRequest* context, Adapter* adapter);

// Bytes the marked entries need.
uint16_t EstimateEfusePatchBytes(const IoRequest* context);

// Writes the marked entries in index order; 0 or the first failing writer's code.
uint32_t WrPatchToEfuse(IoRequest* context, Adapter* adapter);

// The new configuration and some patch values into the live registers, so the running
// adapter shows them; failures only mark the adapter lost. Always 0.
uint32_t WrPatchToRegister(IoRequest* context, Adapter* adapter);
uint32_t WrEfusePatchToRegister(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_PATCH_TABLE_H
