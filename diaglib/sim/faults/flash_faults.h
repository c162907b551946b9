// The flash faults active on one adapter, as the flash part and its controller ask about them:
// pages that will not program, a part that never finishes a program or erase, a write whose
// completion reaches the part but whose transfer reports failure to the host, and a status
// register whose protection bits cannot be cleared.
#ifndef KVSIM_FAULTS_FLASH_FAULTS_H
#define KVSIM_FAULTS_FLASH_FAULTS_H

#include <cstdint>
#include <vector>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

bool IsFlashFault(const FaultDesc& fault);

class FlashFaults {
 public:
  // Keeps faults of the flash kinds; others are not its business.
  void Add(const FaultDesc& fault);
  void Clear();

  // Asked once per program command that reaches 256-byte page `page`: true when the bytes
  // must not reach the array this time.
  bool ProgramFails(uint32_t page);
  // Asked once per program or erase the part starts: true when it stays busy for ever.
  bool NeverFinishes();
  bool KeepsProtection() const;
  // Asked once per write handed to the part (a command or waveform buffer, or the bit-bang
  // release that ends a program or erase command): true when the transfer that carried it
  // must report failure although it took effect.
  bool LosesStatus();
  // True once after LosesStatus struck: the adapter fails the transfer under way.
  bool TakeLostStatus();

 private:
  struct Entry {
    FaultDesc desc;
    uint64_t matched = 0;
  };
  bool Strikes(FaultKind kind, bool (*matches)(const FaultDesc&, uint32_t), uint32_t value);

  std::vector<Entry> entries_;
  bool status_lost_ = false;
};

}  // namespace kvsim

#endif  // KVSIM_FAULTS_FLASH_FAULTS_H
