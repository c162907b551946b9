// Test support: an emulated adapter identified as its chip (from the station's record of it),
// with its chip profile computed, device waits that take no time, and looks into the
// emulator's chip-control blocks.
#ifndef TESTS_SUPPORT_PG_TEST_NIC_H
#define TESTS_SUPPORT_PG_TEST_NIC_H

#include <string>

#include "diaglib/sim/emulator.h"
#include "patch/adapter/chip_profile.h"
#include "patch/device/emulated_nic.h"

// An opened adapter (diagnostic mode on) identified as the chip `desc` describes, and the
// profile of that chip in `context`, with device waits that take no time.
inline void IdentifyForTest(IoRequest& context, Adapter& adapter, const kvsim::AdapterDesc& desc) {
  const kvsim::IcModel* ic = kvsim::FindIc(desc.ic_code);
  ASSERT_NE(ic, nullptr);
  adapter.Family = static_cast<int32_t>(ic->family);
  adapter.IcCode = desc.ic_code;
  adapter.ProductIndex = desc.product;
  adapter.ChipPackagingVer = static_cast<uint8_t>(desc.packaging);
  adapter.BcdDevID = desc.bcd_device;
  adapter.DiagEnabled = 1;
  adapter.HandleOpen = 1;
  ResetChipProfile(&context);
  context.IcCode = adapter.IcCode;
  context.ProductIndex = adapter.ProductIndex;
  context.ChipPackagingVer = adapter.ChipPackagingVer;
  context.FamilyBits = static_cast<uint32_t>(adapter.Family);
  ApplyChipProfile(&context);
  context.QuickWaits = 1;
}

class PgNic : public EmulatedNic {
 public:
  explicit PgNic(std::initializer_list<std::string> specs, size_t index = 0)
      : EmulatedNic(specs, index) {
    IdentifyForTest(context(), adapter(), sim().desc());
  }

  // Runs `f` on the chip's block of type `Block`.
  template <typename Block, typename F>
  auto InBlock(F&& f) {
    return sim().WithChip([&](kvsim::Chip& chip) {
      Block* block = chip.Find<Block>();
      EXPECT_NE(block, nullptr);
      return f(*block);
    });
  }

  kvsim::PowerState Power() {
    return InBlock<kvsim::PowerManagement>([](kvsim::PowerManagement& p) { return p.State(); });
  }
  uint16_t PhyRegister(uint16_t reg) {
    return sim().WithChip([&](kvsim::Chip& chip) { return chip.phy()->Read(reg); });
  }
  bool PhyPoweredDown() {
    return (PhyRegister(kvsim::kPhyControl) & kvsim::kPhyControlPowerDown) != 0;
  }
  bool Armed(kvsim::Space space) {
    return InBlock<kvsim::BreakpointRegisters>(
        [&](kvsim::BreakpointRegisters& b) { return b.Armed(space); });
  }
  // Every breakpoint register of both spaces set to a non-zero value.
  void ArmAllBreakpoints() {
    for (kvsim::Space space : {kvsim::Space::kPla, kvsim::Space::kUsb}) {
      Poke(space, kvsim::kBreakpointFirst,
           std::vector<uint8_t>(kvsim::kBreakpointLast - kvsim::kBreakpointFirst + 1, 0xA5));
    }
  }
  uint32_t Resets() {
    return InBlock<kvsim::ResetControl>([](kvsim::ResetControl& r) { return r.resets(); });
  }
};

#endif  // TESTS_SUPPORT_PG_TEST_NIC_H
