// The eFuse faults active on one adapter, as its eFuse controller asks about them: a command
// whose busy bit never clears, and fuses that will not burn.
#ifndef KVSIM_FAULTS_EFUSE_FAULTS_H
#define KVSIM_FAULTS_EFUSE_FAULTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

class EfuseFaults {
 public:
  // Keeps faults of kind kEfuseBusy, kEfuseUnburnable and kEfuseBurnLost; others are not its
  // business.
  void Add(const FaultDesc& fault);
  void Clear() { faults_.clear(); }

  // True when a request of `command` (kRead: read, kWrite: program) stays busy for ever.
  bool StaysBusy(TransferDirection command) const;
  // The bits of eFuse byte `position` that stay 1 whatever is burnt.
  uint8_t Unburnable(size_t position) const;
  // True when the `number`-th program command (1-based) completes without burning anything.
  bool BurnLost(uint64_t number) const;
  // The bits of eFuse byte `position` that need two program pulses to burn.
  uint8_t Weak(size_t position) const;

 private:
  std::vector<FaultDesc> faults_;
};

bool IsEfuseFault(const FaultDesc& fault);

// The bits of a burn of byte `position` with `pattern` (0 bits burn) that resist it: weak
// fuses getting their first pulse. `pulsed` remembers the pulses per byte.
uint8_t ResistingBits(const EfuseFaults* faults, std::vector<uint8_t>& pulsed, size_t position,
                      uint8_t pattern);

}  // namespace kvsim

#endif  // KVSIM_FAULTS_EFUSE_FAULTS_H
