// The busy faults active on one adapter, as the chip's status registers ask about them: work
// that the chip starts (an autoload, the MCU's start, handing over the flash interface) and
// never finishes, so its busy bit stays set or its ready bit never comes.
#ifndef KVSIM_FAULTS_BUSY_FAULTS_H
#define KVSIM_FAULTS_BUSY_FAULTS_H

#include <cstdint>
#include <vector>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

class BusyFaults {
 public:
  // Keeps faults of kind kBusy; others are not its business.
  void Add(const FaultDesc& fault);
  void Clear() { faults_.clear(); }

  // True when the work behind the status register at `address` of `space` never finishes.
  bool StaysBusy(Space space, uint32_t address) const;

 private:
  std::vector<FaultDesc> faults_;
};

}  // namespace kvsim

#endif  // KVSIM_FAULTS_BUSY_FAULTS_H
