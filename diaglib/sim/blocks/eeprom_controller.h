// The chip's EEPROM controller: the command register at PLA 0xDC80 takes a read (bit 31) or
// write (bit 30) request for the word at bits 23..16; the request bit stays set while the
// controller works and clears when it is done, a read then showing the word in bits 15..0.
// A write keeps the part busy for its write cycle, on the adapter's modelled clock.
//
// Strict as the silicon: the controller reaches the part only while the family's gate is open
// (3330 and 3360: access enable, PLA 0xDC84 bit 0; 3360 also the interface select of 0xDC48
// naming the part's bus; 3320: the three PADMUX words holding the EEPROM functions). With the
// gate closed a command completes without reaching the part: reads give 0xFFFF, writes are
// lost. A command written while another one is busy is ignored.
#ifndef KVSIM_BLOCKS_EEPROM_CONTROLLER_H
#define KVSIM_BLOCKS_EEPROM_CONTROLLER_H

#include <cstdint>

#include "diaglib/sim/blocks/eeprom_cells.h"
#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/media_catalog.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/chip/modelled_clock.h"
#include "diaglib/sim/faults/eeprom_faults.h"

namespace kvsim {

class EepromController : public RegisterBlock {
 public:
  // `cells` is the fitted part (empty when none) on `bus`. `faults` (may be null) outlives
  // the controller; so does `clock` (null: a write cycle takes no time).
  EepromController(Chip& chip, const IcModel& ic, EepromBus bus, EepromCells cells,
                   EepromFaults* faults, const ModelledClock* clock)
      : chip_(chip), ic_(ic), bus_(bus), cells_(cells), faults_(faults), clock_(clock) {}

  // Maps the command register and sets the power-on values of the gate registers.
  bool Attach();

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

  // Commands ignored because another one was busy, since the adapter was built.
  uint32_t ignored() const { return ignored_; }

 private:
  void StartCommand();
  void Finish();
  // Ends a write whose cycle is over, unless a fault keeps it busy.
  void SettleWrite();
  bool Busy() const { return busy_reads_ > 0 || writing_; }
  bool StaysBusy() const;
  bool PartReachable() const;
  bool PadmuxHoldsEepromFunctions() const;
  uint16_t PlaWord(uint32_t address) const;

  Chip& chip_;
  const IcModel& ic_;
  EepromBus bus_;
  EepromCells cells_;
  EepromFaults* faults_;
  const ModelledClock* clock_;
  uint32_t register_ = 0;
  uint16_t pending_ = 0;  // the word a busy read will show
  int busy_reads_ = 0;    // a read: status reads it stays busy for
  bool writing_ = false;  // a write: busy until write_done_ns_
  uint64_t write_done_ns_ = 0;
  uint32_t ignored_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EEPROM_CONTROLLER_H
