// Register sequences as data, against an emulated chip.
#include "patch/device/register_steps.h"

#include <gtest/gtest.h>

#include "patch/device/register_type.h"
#include "tests/support/pg_test_nic.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// Each case puts a known value into the emulated register, runs one step and compares the register
// afterwards, so both the bit arithmetic and the byte order are covered.
TEST(RegisterSteps, EachOperationOnTheRegisterAsItIs) {
  struct Case {
    RegisterStep step;
    uint32_t before;
    uint32_t after;
  };
  // For kAndOr, 0x12F1 & 0xFF06 = 0x1200, and OR with 0x8006 gives 0x9206. The kOr case on 0xD492
  // spans four bytes from an address that is not a multiple of 4.
  const Case cases[] = {
      {{REG_PLA, 0xE820, 2, StepOp::kSet, 0x1234}, 0xFFFF, 0x1234},
      {{REG_PLA, 0xE820, 2, StepOp::kAnd, 0x7FFF}, 0x8006, 0x0006},
      {{REG_PLA, 0xE820, 1, StepOp::kOr, 0x10}, 0x40, 0x50},
      {{REG_PLA, 0xE820, 2, StepOp::kAndOr, 0xFF06, 0x8006}, 0x12F1, 0x9206},
      {{REG_USB, 0xD492, 4, StepOp::kOr, 0x00010000}, 0x00000505, 0x00010505},
      {{REG_PLA, 0xE821, 2, StepOp::kAnd, 0x00FF}, 0xABCD, 0x00CD},  // not aligned
  };
  for (const Case& c : cases) {
    PgNic nic({"chip=KVL3330vA"});
    const Space space = RegSpace(c.step.type) == KVL_SPACE_PLA ? Space::kPla : Space::kUsb;
    std::vector<uint8_t> bytes(c.step.width);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(c.before >> (8 * i));
    }
    nic.Poke(space, c.step.address, bytes);
    EXPECT_TRUE(RunRegisterSteps(&nic.context(), &nic.adapter(), {&c.step, 1}, OnFailure::kStop));
    EXPECT_EQ(nic.PeekLe(space, c.step.address, c.step.width), c.after)
        << std::hex << c.step.address;
  }
}

// The first step needs a read and the second does not, so a read fault on 0xE820 fails only the
// first and shows whether the second still runs.
TEST(RegisterSteps, AFailedReadWritesNothingAndStopsOnlyWhenAsked) {
  constexpr RegisterStep kSteps[] = {
      {REG_PLA, 0xE820, 1, StepOp::kOr, 0x01},
      {REG_PLA, 0xE824, 1, StepOp::kSet, 0x22},
  };
  for (const OnFailure onFailure : {OnFailure::kGoOn, OnFailure::kStop}) {
    PgNic nic({"chip=KVL3330vA"});
    nic.Poke(Space::kPla, 0xE820, {0x80});
    // The fault lasts for every read, so retries cannot get past it.
    nic.AddFault("transfer,dir=read,space=pla,addr=E820,count=ever");
    nic.sim().ResetStats();
    EXPECT_FALSE(RunRegisterSteps(&nic.context(), &nic.adapter(), kSteps, onFailure));
    EXPECT_EQ(nic.PeekLe(Space::kPla, 0xE820, 1), 0x80u) << "no value made up from nothing";
    // With kGoOn the second step still writes 0x22; with kStop the register keeps its 0.
    EXPECT_EQ(nic.PeekLe(Space::kPla, 0xE824, 1), onFailure == OnFailure::kGoOn ? 0x22u : 0u);
    EXPECT_EQ(nic.context().DeviceLost, 0u) << "the chip still answers";
  }
}

// The step's type skips failures, yet its read has to go out as plain REG_USB. If the read were
// forgiven too, the OR would work on bytes that never came from the chip.
TEST(RegisterSteps, AWriteTypeThatForgivesFailuresStillReadsWithRetries) {
  constexpr RegisterStep kStep[] = {{REG_USB_SKIP_FAIL, 0xD800, 1, StepOp::kOr, 0x01}};
  PgNic nic({"chip=KVL3320B"});
  nic.AddFault("transfer,dir=read,space=usb,addr=D800");  // one failed read: retried
  nic.AddFault("transfer,dir=write,space=usb,addr=D800");
  // True is expected although the write fails, because REG_USB_SKIP_FAIL counts that as success.
  EXPECT_TRUE(RunRegisterSteps(&nic.context(), &nic.adapter(), kStep, OnFailure::kStop));
  EXPECT_EQ(nic.Resets(), 0u) << "the write failed, as the step allows";
}

}  // namespace KV_UNITY_ID
