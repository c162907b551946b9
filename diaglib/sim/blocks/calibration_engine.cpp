/*
 * Models a calibration run that advances only when its control register is read. Write stores the
 * seed and starts the countdown; Read counts it down and, at the end, computes the result from the
 * seed held at that moment.
 */
#include "diaglib/sim/blocks/calibration_engine.h"

#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {

uint16_t CalibrationResult(uint16_t seed) {
  // Any stable trimming value will do; this one depends on the seed so that a tool writing
  // the wrong seed gets a different record.
  return static_cast<uint16_t>(((seed >> 3) ^ 0x0A5C) & 0x3FFF);
}

bool CalibrationEngine::Attach(Chip& chip) {
  return chip.Map(Space::kPla, kCalibrationControl, kCalibrationSeed + 1, this);
}

void CalibrationEngine::Read(Space, uint32_t address, std::span<uint8_t> out) {
  const bool control = Overlaps(address, out.size(), kCalibrationControl, 2);
  // Counting happens before the copy, so with a start value of 3 the third read already returns
  // the done bit and the result. Reads that miss the control register do not count.
  if (control && busy_reads_ > 0 && --busy_reads_ == 0) {
    if (faults_ != nullptr && faults_->StaysBusy(Space::kPla, kCalibrationControl)) {
      // One read stays outstanding, so the next control read asks the fault again.
      busy_reads_ = 1;
    } else {
      result_ = CalibrationResult(seed_);
      control_ = static_cast<uint16_t>((control_ & ~kCalibrationStart) | kCalibrationDone);
    }
  }
  CopyOut(control_, kCalibrationControl, 2, address, out);
  CopyOut(result_, kCalibrationResult, 2, address, out);
  CopyOut(seed_, kCalibrationSeed, 2, address, out);
}

void CalibrationEngine::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  seed_ = static_cast<uint16_t>(MergeIn(seed_, kCalibrationSeed, 2, address, data));
  // The result register is read-only.
  if (!Overlaps(address, data.size(), kCalibrationControl, 2) || busy_reads_ > 0) {
    return;
  }
  const auto written =
      static_cast<uint16_t>(MergeIn(control_, kCalibrationControl, 2, address, data));
  if ((written & kCalibrationStart) != 0) {
    // Starting again also clears the done bit of the previous run.
    control_ = kCalibrationStart;
    busy_reads_ = kCalibrationReads;
  }
}

void CalibrationEngine::PowerOn() {
  control_ = 0;
  result_ = 0;
  seed_ = 0;
  busy_reads_ = 0;
}

}  // namespace kvsim
