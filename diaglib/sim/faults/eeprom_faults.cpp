/*
 * Filters EEPROM faults into a list and applies them to commands and word writes. Strike counts
 * are kept per word and keyed by a fault's index in that list.
 */
#include "diaglib/sim/faults/eeprom_faults.h"

namespace kvsim {

bool IsEepromFault(const FaultDesc& fault) {
  return fault.kind == FaultKind::kEepromBusy || fault.kind == FaultKind::kEepromWrong ||
         fault.kind == FaultKind::kEepromLost;
}

void EepromFaults::Add(const FaultDesc& fault) {
  if (IsEepromFault(fault)) {
    faults_.push_back(fault);
  }
}

void EepromFaults::Clear() {
  faults_.clear();
  // Keys hold list indexes, so counts left here would be charged to the next faults added.
  writes_.clear();
}

bool EepromFaults::StaysBusy(TransferDirection command) const {
  for (const FaultDesc& f : faults_) {
    if (f.kind == FaultKind::kEepromBusy &&
        (f.direction == TransferDirection::kAny || f.direction == command)) {
      return true;
    }
  }
  return false;
}

uint16_t EepromFaults::Stored(uint16_t word, uint16_t value, uint16_t old) {
  uint16_t stored = value;
  // Faults apply in the order added, each on the previous result: two covering faults that flip
  // 0001 cancel out, and a lost write puts `old` back.
  for (size_t i = 0; i < faults_.size(); ++i) {
    const FaultDesc& f = faults_[i];
    if (f.kind == FaultKind::kEepromBusy || word < f.first || word > f.last) {
      continue;
    }
    uint64_t& struck = writes_[{i, word}];
    if (f.count != 0 && struck >= f.count) {
      continue;
    }
    ++struck;
    stored = f.kind == FaultKind::kEepromLost ? old : static_cast<uint16_t>(stored ^ f.flip);
  }
  return stored;
}

}  // namespace kvsim
