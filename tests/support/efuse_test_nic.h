// Test support: an emulated adapter with the eFuse profile values of its chip set in the run
// context, and a look at its eFuse.
#ifndef TESTS_SUPPORT_EFUSE_TEST_NIC_H
#define TESTS_SUPPORT_EFUSE_TEST_NIC_H

#include "patch/device/emulated_nic.h"
#include "patch/efuse/efuse_registers.h"

// A byte-access chip (KVL3330vA) or a DWORD-access chip with backup banks (KVL3360).
class EfuseNic : public EmulatedNic {
 public:
  explicit EfuseNic(bool dword) : EmulatedNic({dword ? "chip=KVL3360" : "chip=KVL3330vA"}) {
    context().Efuse.EfuseDwordAccess = dword ? 1 : 0;
    context().Efuse.EfuseBackupBank = dword ? 1 : 0;
    context().Efuse.EfuseTotalSize = dword ? 0x400 : 0x100;
    context().DbgMsgLevel |= DBG_INFO;
  }

  // Fuse bytes: `value` at `at`, `fill` everywhere else.
  void SetFuse(size_t at, uint8_t value, uint8_t fill = 0xFF) {
    std::vector<uint8_t> fuses(Fuses().size(), fill);
    fuses.at(at) = value;
    SetFuses(fuses);
  }
  void SetFuseDword(size_t at, uint32_t value) {
    std::vector<uint8_t> fuses(Fuses().size(), 0xFF);
    for (size_t i = 0; i < 4; ++i) {
      fuses.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    }
    SetFuses(fuses);
  }
  uint32_t FuseDword(size_t at) {
    const std::vector<uint8_t> fuses = Fuses();
    return fuses.at(at) | (fuses.at(at + 1) << 8) | (fuses.at(at + 2) << 16) |
           (static_cast<uint32_t>(fuses.at(at + 3)) << 24);
  }
  // A pattern in every fuse byte.
  void FillPattern() {
    std::vector<uint8_t> fuses = Fuses();
    for (size_t i = 0; i < fuses.size(); ++i) {
      fuses[i] = static_cast<uint8_t>(i * 7 + 3 + (i >> 8));
    }
    SetFuses(fuses);
  }
  bool ProgramEnabled() {
    return (PeekLe(kvsim::Space::kPla, kEfuseProgramEnable, 1) & kEfuseProgramEnableBits) != 0;
  }
};

#endif  // TESTS_SUPPORT_EFUSE_TEST_NIC_H
