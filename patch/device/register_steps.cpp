/*
 * Carries out register sequences given as tables. Each step first gets its new value, either
 * straight from the table or by changing what the register holds, and is then written lowest byte
 * first. The runner decides whether a failed step ends the sequence, and a separate lookup finds
 * the steps for an IC code.
 */
#include "patch/device/register_steps.h"

#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"

namespace {

// Starts from the highest byte, so bytes 0x34, 0x12 give 0x1234.
uint32_t FromBytes(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

// The new register value, or false when the old one could not be read.
bool NewValue(IoRequest* context, Adapter* adapter, const RegisterStep& step, uint32_t& value) {
  if (step.op == StepOp::kSet) {
    value = step.value;
    return true;
  }
  // The read always retries, whatever the step's write type forgives.
  const uint8_t readType = RegSpace(step.type) == KVL_SPACE_PLA ? REG_PLA : REG_USB;
  uint8_t bytes[4] = {};
  if (ReadRegs(context, adapter, readType, step.address, bytes, step.width) == 0) {
    return false;
  }
  const uint32_t old = FromBytes(bytes, step.width);
  switch (step.op) {
    case StepOp::kAnd:
      value = old & step.value;
      break;
    case StepOp::kOr:
      value = old | step.value;
      break;
    case StepOp::kAndOr:
      value = (old & step.value) | step.orValue;
      break;
    case StepOp::kSet:
      break;
  }
  return true;
}

bool RunStep(IoRequest* context, Adapter* adapter, const RegisterStep& step) {
  uint32_t value = 0;
  if (!NewValue(context, adapter, step, value)) {
    return false;
  }
  // Only the first `width` bytes are filled and sent; a width above 4 would overrun the array.
  uint8_t bytes[4];
  for (int i = 0; i < step.width; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return WriteRegs(context, adapter, step.type, step.address, bytes, step.width) != 0;
}

}  // namespace

bool RunRegisterSteps(IoRequest* context, Adapter* adapter, std::span<const RegisterStep> steps,
                      OnFailure onFailure) {
  // Under kGoOn one failure makes the result false for good, even if the later steps succeed. An
  // empty sequence returns true.
  bool allDone = true;
  for (const RegisterStep& step : steps) {
    if (!RunStep(context, adapter, step)) {
      allDone = false;
      if (onFailure == OnFailure::kStop) {
        break;
      }
    }
  }
  return allDone;
}

// Row order matters when two rows hold the same code, as the later one is never reached.
std::span<const RegisterStep> StepsForIc(std::span<const IcSteps> table, int32_t icCode) {
  for (const IcSteps& row : table) {
    if (row.icCodes.Has(icCode)) {
      return row.steps;
    }
  }
  return {};
}
