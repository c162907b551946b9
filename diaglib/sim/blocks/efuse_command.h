// What the byte and the DWORD eFuse controllers share about a command's life: the
// program-enable register, the accesses a command stays busy over, and a burn's fate. A burn
// lands when its command completes, only when program enable was set both when it started and
// when it completed, and with the faults the station gives the fuses (some never burn, some need
// a second pulse, some commands lose their burn).
#ifndef KVSIM_BLOCKS_EFUSE_COMMAND_H
#define KVSIM_BLOCKS_EFUSE_COMMAND_H

#include <cstdint>
#include <optional>
#include <vector>

#include "diaglib/sim/blocks/efuse_timing.h"
#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

class EfuseCommand {
 public:
  // `faults` (may be null) outlives the command state.
  explicit EfuseCommand(const EfuseFaults* faults) : faults_(faults) {}

  // Burns take their modelled time on `clock` (which outlives the command state).
  void set_clock(const ModelledClock* clock) { burn_time_.set_clock(clock); }

  // The program-enable register, as the host last wrote it.
  uint8_t enable() const { return enable_; }
  void set_enable(uint8_t value) { enable_ = value; }
  bool ProgramEnabled() const;

  // A command runs: the controller's registers are locked.
  bool Busy() const { return busy_ticks_ > 0; }
  bool Programming() const { return programming_; }

  // One access to the controller's registers; true when the running command completes with it.
  bool Tick();

  void StartRead();
  // A program command over the `bytes` bytes of fuses from byte position `first`, which hold
  // `fuses`, asking for `pattern` (its 0 bits burn); `wellFormed`: the request itself is right.
  // Returns the pattern with the fuses that never burn left at 1.
  uint32_t StartProgram(uint32_t first, uint32_t bytes, uint32_t fuses, uint32_t pattern,
                        bool wellFormed);
  // At the completion of the program command of StartProgram: what lands (the fuses that resist
  // this pulse left at 1), or nothing.
  std::optional<uint32_t> Landing(uint32_t first, uint32_t bytes, uint32_t pattern);

  void PowerOn();

 private:
  bool StaysBusy() const;

  const EfuseFaults* faults_;
  uint8_t enable_ = 0;
  int busy_ticks_ = 0;
  bool programming_ = false;
  bool burn_allowed_ = false;  // the request right and program enable set when it started
  EfuseBurnTime burn_time_;
  uint64_t programs_ = 0;        // program commands so far
  std::vector<uint8_t> pulsed_;  // weak fuses that had their first pulse
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_COMMAND_H
