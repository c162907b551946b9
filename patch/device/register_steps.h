// Register sequences as data: each step sets a register, or reads it, changes bits and writes
// it back. The chip-control operations keep their sequences as const tables of these steps.
#ifndef PATCH_DEVICE_REGISTER_STEPS_H
#define PATCH_DEVICE_REGISTER_STEPS_H

#include <cstdint>
#include <span>

#include "patch/base/code_set.h"
#include "patch/base/io_request.h"

enum class StepOp : uint8_t {
  kSet = 0,    // write `value`
  kAnd = 1,    // keep the bits of `value`
  kOr = 2,     // set the bits of `value`
  kAndOr = 3,  // keep the bits of `value`, then set those of `orValue`
};

struct RegisterStep {
  uint8_t type;  // RegType: the space, and what a failed write means
  uint16_t address;
  uint8_t width;  // 1, 2 or 4 bytes
  StepOp op;
  uint32_t value;
  uint32_t orValue = 0;
};

// The steps of one chip group in a table keyed by IC code.
struct IcSteps {
  CodeSet icCodes;
  std::span<const RegisterStep> steps;
};

// The steps of the first row that holds `icCode`; none when no row does.
std::span<const RegisterStep> StepsForIc(std::span<const IcSteps> table, int32_t icCode);

enum class OnFailure : uint8_t {
  kGoOn = 0,  // the sequence goes on; the failure has set DeviceLost if the chip is gone
  kStop = 1,  // the sequence ends at the failed step
};

// Runs the steps in order through the guarded access. A read-modify-write whose read fails
// writes nothing: a value made from a register that could not be read would clobber its other
// bits. True when every step succeeded.
bool RunRegisterSteps(IoRequest* context, Adapter* adapter, std::span<const RegisterStep> steps,
                      OnFailure onFailure);

#endif  // PATCH_DEVICE_REGISTER_STEPS_H
