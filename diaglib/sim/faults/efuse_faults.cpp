#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

bool IsEfuseFault(const FaultDesc& fault) {
  return fault.kind == FaultKind::kEfuseBusy || fault.kind == FaultKind::kEfuseUnburnable;
}

void EfuseFaults::Add(const FaultDesc& fault) {
  if (IsEfuseFault(fault)) {
    faults_.push_back(fault);
  }
}

bool EfuseFaults::StaysBusy(TransferDirection command) const {
  for (const FaultDesc& f : faults_) {
    if (f.kind == FaultKind::kEfuseBusy &&
        (f.direction == TransferDirection::kAny || f.direction == command)) {
      return true;
    }
  }
  return false;
}

uint8_t EfuseFaults::Unburnable(size_t position) const {
  uint8_t bits = 0;
  for (const FaultDesc& f : faults_) {
    if (f.kind == FaultKind::kEfuseUnburnable && f.first <= position && position <= f.last) {
      bits = static_cast<uint8_t>(bits | f.bits);
    }
  }
  return bits;
}

}  // namespace kvsim
