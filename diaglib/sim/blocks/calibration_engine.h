// The calibration engine of the 3330 family's IC code 7 (PLA space): the tool writes a seed
// to 0xE464, starts the engine with bit 0 of 0xE460, waits for the done bit 1 and reads the
// 16-bit result at 0xE462, which it keeps in the internal eFuse area. The engine needs a few
// reads of 0xE460 to finish; a busy fault on 0xE460 keeps it from ever finishing.
#ifndef KVSIM_BLOCKS_CALIBRATION_ENGINE_H
#define KVSIM_BLOCKS_CALIBRATION_ENGINE_H

#include <cstdint>

#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/busy_faults.h"

namespace kvsim {

inline constexpr uint32_t kCalibrationControl = 0xE460;  // bit 0 start, bit 1 done
inline constexpr uint32_t kCalibrationResult = 0xE462;
inline constexpr uint32_t kCalibrationSeed = 0xE464;
inline constexpr uint8_t kCalibrationStart = 0x01;
inline constexpr uint8_t kCalibrationDone = 0x02;
// Reads of the control register the engine takes to finish.
inline constexpr int kCalibrationReads = 3;

// The result the engine gives for `seed` on this emulated chip.
uint16_t CalibrationResult(uint16_t seed);

class CalibrationEngine : public RegisterBlock {
 public:
  // `faults` (may be null) outlives the block.
  explicit CalibrationEngine(const BusyFaults* faults) : faults_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

 private:
  const BusyFaults* faults_;
  uint16_t control_ = 0;
  uint16_t result_ = 0;
  uint16_t seed_ = 0;
  int busy_reads_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_CALIBRATION_ENGINE_H
