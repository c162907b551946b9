// The faults active on one adapter, with the counters that decide when each one strikes.
#ifndef KVSIM_FAULTS_FAULT_INJECTOR_H
#define KVSIM_FAULTS_FAULT_INJECTOR_H

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "diaglib/sim/desc/fault_desc.h"
#include "diaglib/sim/faults/busy_faults.h"
#include "diaglib/sim/faults/eeprom_faults.h"
#include "diaglib/sim/faults/efuse_faults.h"
#include "diaglib/sim/faults/flash_faults.h"

namespace kvsim {

struct TransferInfo {
  TransferDirection direction;  // kRead or kWrite
  std::optional<Space> space;   // empty for a direct request
  uint32_t address;
  uint32_t length;
};

class FaultInjector {
 public:
  void Add(const FaultDesc& fault);
  void Clear();
  std::vector<FaultDesc> faults() const;

  // Called once for every transfer the adapter receives, before the chip sees it; true when the
  // transfer fails. May unplug the adapter. `reaches_chip` (may be null) tells whether a failed
  // transfer still reaches the chip (only its status is lost).
  bool TransferFails(const TransferInfo& transfer, bool* reaches_chip = nullptr);

  // The eFuse faults among them, for the eFuse controller.
  const EfuseFaults& efuse() const { return efuse_; }
  // The busy faults among them, for the chip's status registers.
  const BusyFaults& busy() const { return busy_; }
  // The EEPROM faults among them, for the EEPROM controller (which counts the writes they
  // strike).
  EepromFaults& eeprom() { return eeprom_; }
  // The flash faults among them, for the flash part and its controller (which count events).
  FlashFaults& flash() { return flash_; }

  bool unplugged() const { return unplugged_; }
  void Unplug() { unplugged_ = true; }
  // Plugged back in; unplug faults that have struck are dropped.
  void Replug();

 private:
  struct Active {
    FaultDesc desc;
    uint64_t matched = 0;
    std::mt19937_64 random;
  };
  static bool Matches(const FaultDesc& fault, const TransferInfo& transfer);
  bool Strikes(Active& active);

  std::vector<Active> active_;
  EfuseFaults efuse_;
  BusyFaults busy_;
  EepromFaults eeprom_;
  FlashFaults flash_;
  uint64_t transfers_ = 0;
  bool unplugged_ = false;
};

}  // namespace kvsim

#endif  // KVSIM_FAULTS_FAULT_INJECTOR_H
