/*
 * Keeps one adapter's eFuse faults and answers what a program command runs into: a hang, a lost
 * burn, or bits that stay 1. Queries leave the fault list alone; the state that moves is the
 * caller's pulse record, which ResistingBits updates.
 */
#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

bool IsEfuseFault(const FaultDesc& fault) {
  return fault.kind == FaultKind::kEfuseBusy || fault.kind == FaultKind::kEfuseUnburnable ||
         fault.kind == FaultKind::kEfuseBurnLost || fault.kind == FaultKind::kEfuseWeak;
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

bool EfuseFaults::BurnLost(uint64_t number) const {
  for (const FaultDesc& f : faults_) {
    // The first test keeps the unsigned subtraction from wrapping. With at=2 and count=3, commands
    // 2, 3 and 4 are lost; count 0 has no end.
    if (f.kind == FaultKind::kEfuseBurnLost && number >= f.at &&
        (f.count == 0 || number - f.at < f.count)) {
      return true;
    }
  }
  return false;
}

uint8_t EfuseFaults::Weak(size_t position) const {
  uint8_t bits = 0;
  for (const FaultDesc& f : faults_) {
    if (f.kind == FaultKind::kEfuseWeak && f.first <= position && position <= f.last) {
      bits = static_cast<uint8_t>(bits | f.bits);
    }
  }
  return bits;
}

uint8_t ResistingBits(const EfuseFaults* faults, std::vector<uint8_t>& pulsed, size_t position,
                      uint8_t pattern) {
  if (faults == nullptr) {
    return 0;
  }
  // Pattern bits that are 1 are not being burnt and get no pulse: weak 0x81 with pattern 0x7F
  // leaves 0x80.
  const auto weak = static_cast<uint8_t>(faults->Weak(position) & ~pattern);
  if (weak == 0) {
    return 0;
  }
  if (pulsed.size() <= position) {
    pulsed.resize(position + 1, 0);
  }
  const auto resisting = static_cast<uint8_t>(weak & ~pulsed[position]);
  // Marked after `resisting` is taken, so the first pulse reports the bits and the second finds
  // them marked and lets them burn.
  pulsed[position] = static_cast<uint8_t>(pulsed[position] | weak);
  return resisting;
}

}  // namespace kvsim
