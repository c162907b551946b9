// An eFuse program command takes 10 us for each fuse it burns, on the adapter's modelled clock:
// it completes only once both its register accesses and that time have passed.
#include "diaglib/sim/blocks/efuse_timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "diaglib/sim/blocks/efuse_dword_controller.h"
#include "diaglib/sim/blocks/efuse_registers.h"

namespace kvsim {
namespace KV_UNITY_ID {

constexpr uint16_t kProgramCommand = 0x4000;

void WriteLe(RegisterBlock& block, uint32_t address, uint32_t value, size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    data[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  block.Write(Space::kPla, address, data);
}

uint16_t Command(RegisterBlock& block) {
  uint8_t bytes[2] = {};
  block.Read(Space::kPla, kEfuseDwordCommand, bytes);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

struct BurnCase {
  const char* name;
  uint32_t pattern;  // 0 bits are burnt
  uint64_t burn_ns;
};

void PrintTo(const BurnCase& c, std::ostream* out) {
  *out << c.name;
}

class EfuseBurnTiming : public ::testing::TestWithParam<BurnCase> {};

TEST_P(EfuseBurnTiming, AProgramCommandLastsTenMicrosecondsPerBurntFuse) {
  std::vector<uint8_t> cells(4096, 0xFF);
  ModelledClock clock;
  EfuseDwordController controller{EfuseArray(cells)};
  controller.set_clock(&clock);
  WriteLe(controller, kEfuseProgramEnable, kEfuseProgramEnableBits, 1);
  WriteLe(controller, kEfuseDwordData, GetParam().pattern, 4);
  WriteLe(controller, kEfuseDwordCommand, kProgramCommand | 3, 2);
  // The register accesses alone would end the command; the fuses are still burning.
  for (int access = 0; access < 4; ++access) {
    const bool busy = (Command(controller) & kProgramCommand) != 0;
    EXPECT_TRUE(busy || GetParam().burn_ns == 0) << access;
  }
  clock.Advance(GetParam().burn_ns > 0 ? GetParam().burn_ns - 1 : 0);
  if (GetParam().burn_ns > 0) {
    EXPECT_NE(Command(controller) & kProgramCommand, 0);
  }
  clock.Advance(1);
  EXPECT_EQ(Command(controller) & kProgramCommand, 0);
  EXPECT_EQ(EfuseArray(cells).Dword(3), GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(Patterns, EfuseBurnTiming,
                         ::testing::Values(BurnCase{"OneFuse", 0xFFFFFFFE, 10'000},
                                           BurnCase{"AllThirtyTwo", 0x00000000, 320'000},
                                           BurnCase{"Nothing", 0xFFFFFFFF, 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace KV_UNITY_ID
}  // namespace kvsim
