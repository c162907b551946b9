// Addresses and timing shared by the two eFuse controllers (PLA space).
#ifndef KVSIM_BLOCKS_EFUSE_REGISTERS_H
#define KVSIM_BLOCKS_EFUSE_REGISTERS_H

#include <cstdint>

namespace kvsim {

inline constexpr uint32_t kEfuseProgramEnable = 0xE85B;
inline constexpr uint8_t kEfuseProgramEnableBits = 0xC4;  // all three must be set to burn
inline constexpr uint32_t kEfuseCommandData = 0xDD00;     // byte access: command and data
inline constexpr uint32_t kEfuseDwordData = 0xDD00;       // DWORD access: data
inline constexpr uint32_t kEfuseDwordCommand = 0xDD04;    // DWORD access: command
inline constexpr uint32_t kEfuseBank0 = 0xDD12;           // DWORD access: raw block 0
inline constexpr uint32_t kEfuseBank1 = 0xDD16;           // DWORD access: raw block 1

// How many accesses to the controller's registers a command stays busy for: the access that
// completes it already sees it done.
inline constexpr int kEfuseReadBusyReads = 2;
inline constexpr int kEfuseProgramBusyReads = 2;

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_REGISTERS_H
