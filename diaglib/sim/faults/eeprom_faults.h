// The EEPROM faults active on one adapter, as its EEPROM controller asks about them: a command
// whose busy bit never clears, and words whose writes do not take, either landing with some
// bits inverted (the word reads back wrong) or lost altogether (the word keeps its old value
// although the command completed). Word faults strike the first `count` writes of each word.
#ifndef KVSIM_FAULTS_EEPROM_FAULTS_H
#define KVSIM_FAULTS_EEPROM_FAULTS_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

class EepromFaults {
 public:
  // Keeps the EEPROM faults; others are not its business.
  void Add(const FaultDesc& fault);
  void Clear();

  // True when a command of `command` (kRead or kWrite) stays busy for ever.
  bool StaysBusy(TransferDirection command) const;
  // What a write of `value` over `old` leaves in word `word`; counts the write against the
  // faults that cover the word.
  uint16_t Stored(uint16_t word, uint16_t value, uint16_t old);

 private:
  std::vector<FaultDesc> faults_;
  std::map<std::pair<size_t, uint16_t>, uint64_t> writes_;  // (fault, word) -> writes struck
};

bool IsEepromFault(const FaultDesc& fault);

}  // namespace kvsim

#endif  // KVSIM_FAULTS_EEPROM_FAULTS_H
