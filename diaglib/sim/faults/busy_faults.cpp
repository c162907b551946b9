/*
 * Keeps one adapter's busy faults and scans them by space and inclusive address range; a fault
 * without a space matches every space.
 */
#include "diaglib/sim/faults/busy_faults.h"

namespace kvsim {

void BusyFaults::Add(const FaultDesc& fault) {
  if (fault.kind == FaultKind::kBusy) {
    faults_.push_back(fault);
  }
}

bool BusyFaults::StaysBusy(Space space, uint32_t address) const {
  for (const FaultDesc& f : faults_) {
    if ((!f.space || *f.space == space) && f.first <= address && address <= f.last) {
      return true;
    }
  }
  return false;
}

}  // namespace kvsim
