/*
 * Switches the eFuse program-enable bits on and off by applying one of two constant descriptions
 * of the same one-byte PLA register.
 */
#include "patch/efuse/efuse_program_enable.h"

#include "patch/device/register_change.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_registers.h"

namespace {

constexpr RegisterChange kEnable{"EnableEFuseWrite",     REG_PLA, kEfuseProgramEnable, 1, 0xFF,
                                 kEfuseProgramEnableBits};
// The complement is computed as an int, so the cast brings it back to one byte; bits of 0x03, for
// example, would give 0xFC.
constexpr RegisterChange kDisable{"DisableEFuseWrite",
                                  REG_PLA,
                                  kEfuseProgramEnable,
                                  1,
                                  static_cast<uint8_t>(~kEfuseProgramEnableBits),
                                  0};

}  // namespace

void EnableEFuseWrite(IoRequest* context, Adapter* adapter) {
  ApplyRegisterChange(context, adapter, kEnable);
}

void DisableEFuseWrite(IoRequest* context, Adapter* adapter) {
  ApplyRegisterChange(context, adapter, kDisable);
}
