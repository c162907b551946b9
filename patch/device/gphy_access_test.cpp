/*
 * Runs the GPHY window access against emulated chips and compares the result with the PHY
 * registers read straight from the chip model. The fixture fills a run of PHY registers with known
 * values, forces the direct-read flag and clears the transfer counters, so a test sees just the
 * traffic of its own call. Two tests cover values, kept neighbour bytes and transfer counts; the
 * third injects a fault at one chosen step and checks the return code and the logged text.
 */
#include "patch/device/gphy_access.h"

#include <gtest/gtest.h>

#include "diaglib/sim/emulator.h"
#include "patch/device/emulated_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// PHY page 0xC000 appears in the window at PLA 0xB000; registers 0xC010-0xC01C hold
// distinct values.
constexpr uint16_t kBase = 0xC000;

struct Chip {
  const char* spec;
  uint32_t gphyDirectRead;  // the profile flag of the chip
};
// Two chips with the flag set and two without, so that both read methods go through the same
// checks.
const Chip kChips[] = {
    {"chip=KVL3330BvA", 1},
    {"chip=KVL3360", 1},
    {"chip=KVL3330vA", 0},
    {"chip=KVL3320B", 0},
};

class GphyNic {
 public:
  explicit GphyNic(const Chip& chip) : nic_({chip.spec}) {
    nic_.context().Efuse.GphyDirectRead = chip.gphyDirectRead;
    for (uint16_t reg = 0xC010; reg <= 0xC01C; reg += 2) {
      // Gives 0x1213 at 0xC010, 0x2324 at 0xC012, 0x3435 at 0xC014 and so on. No byte value occurs
      // twice, so swapped bytes or a neighbouring register cannot pass for the right answer.
      SetPhy(reg, static_cast<uint16_t>(0x1111 * ((reg - 0xC00E) / 2) + 0x0102));
    }
    nic_.sim().ResetStats();
  }
  uint16_t Phy(uint16_t reg) {
    return nic_.sim().WithChip([reg](kvsim::Chip& c) { return c.phy()->Read(reg); });
  }
  void SetPhy(uint16_t reg, uint16_t value) {
    nic_.sim().WithChip([reg, value](kvsim::Chip& c) {
      c.phy()->Write(reg, value);
      return 0;
    });
  }
  // The 16 bits the window shows at `offset`: an odd offset straddles two PHY registers.
  uint16_t WindowValue(uint16_t offset) {
    // Maps a window offset to its PHY register: 0xB013 gives 0xC012. With the initial values the
    // result there is 0x23 from 0xC012 below 0x35 from 0xC014, that is 0x3523.
    const auto reg = static_cast<uint16_t>(kBase | (offset & 0x0FFE));
    if ((offset & 1) == 0) {
      return Phy(reg);
    }
    return static_cast<uint16_t>((Phy(reg) >> 8) | (Phy(static_cast<uint16_t>(reg + 2)) << 8));
  }
  EmulatedNic nic_;
};

TEST(ReadGPhyUshort, BothMethodsReadTheWindowAtEveryOffset) {
  for (const Chip& chip : kChips) {
    for (uint16_t offset = 0xB010; offset <= 0xB01A; ++offset) {
      // A new fixture for each offset starts the counters at zero. The range covers all four
      // remainders of offset AND 3, and the filled registers reach past its end.
      GphyNic g(chip);
      uint16_t value = 0;
      ASSERT_EQ(ReadGPhyUshort(&g.nic_.context(), &g.nic_.adapter(), kBase, offset, value), 0u)
          << chip.spec << std::hex << " " << offset;
      EXPECT_EQ(value, g.WindowValue(offset)) << chip.spec << std::hex << " " << offset;
      // The base register, then one raw read or one (even) or two (odd) plain reads.
      const uint64_t reads = chip.gphyDirectRead != 0 || (offset & 1) == 0 ? 1 : 2;
      EXPECT_EQ(g.nic_.sim().stats().writes, 1u) << chip.spec;
      EXPECT_EQ(g.nic_.sim().stats().reads, reads) << chip.spec << std::hex << " " << offset;
    }
  }
}

TEST(WriteGPhyUshort, EvenOffsetWritesOneRegisterOddOffsetMergesIntoTwo) {
  for (const Chip& chip : kChips) {
    for (uint16_t offset :
         {uint16_t{0xB012}, uint16_t{0xB013}, uint16_t{0xB015}, uint16_t{0xB016}}) {
      // At 0xB013 the registers 0xC012 and 0xC014 go from 0x2324 and 0x3435 to 0x5A24 and 0x34A5:
      // the bytes 0x24 and 0x34 must survive.
      GphyNic g(chip);
      const auto reg = static_cast<uint16_t>(kBase | (offset & 0x0FFE));
      const uint16_t before = g.Phy(reg);
      const uint16_t next = g.Phy(static_cast<uint16_t>(reg + 2));
      const uint16_t previous = g.Phy(static_cast<uint16_t>(reg - 2));
      ASSERT_EQ(WriteGPhyUshort(&g.nic_.context(), &g.nic_.adapter(), kBase, offset, 0xA55A), 0u)
          << chip.spec;
      EXPECT_EQ(g.WindowValue(offset), 0xA55A) << chip.spec << std::hex << " " << offset;
      if ((offset & 1) == 0) {
        EXPECT_EQ(g.Phy(static_cast<uint16_t>(reg + 2)), next) << "neighbour untouched";
      } else {
        EXPECT_EQ(g.Phy(reg) & 0x00FF, before & 0x00FF) << "low half kept";
        EXPECT_EQ(g.Phy(static_cast<uint16_t>(reg + 2)) & 0xFF00, next & 0xFF00)
            << "high half kept";
      }
      EXPECT_EQ(g.Phy(static_cast<uint16_t>(reg - 2)), previous);
    }
  }
}

TEST(GphyAccess, FailuresReportTheirStepAndCode) {
  struct Case {
    uint32_t direct;
    bool write;
    uint16_t offset;
    const char* fault;
    const char* text;
  };
  // Plain reads are retried, so their faults use count=ever to outlast the retries; the raw read
  // makes one attempt. An odd write selects the page twice per half, once for the read and once
  // for the write, so at=2 hits the write of the low half and at=4 that of the high half. In the
  // last row a read fails inside a write, which logs the read text but returns the write code.
  const Case cases[] = {
      {0, false, 0xB010, "transfer,dir=write,addr=E86C",
       "Write Base addr failed. Read GPHY failed!!!\n"},
      {1, false, 0xB011, "transfer,dir=read,addr=B010", "Read GPHY failed!!!\n"},
      {0, false, 0xB012, "transfer,dir=read,count=ever,addr=B012", "Read GPHY failed 4!!!\n"},
      {0, false, 0xB013, "transfer,dir=read,count=ever,addr=B012", "Read GPHY failed 2!!!\n"},
      {0, false, 0xB013, "transfer,dir=read,count=ever,addr=B014-B015", "Read GPHY failed 3!!!\n"},
      {0, true, 0xB012, "transfer,dir=write,addr=E86C",
       "Write base addr failed. Write GPHY failed!!!\n"},
      {0, true, 0xB012, "transfer,dir=write,addr=B012", "Write GPHY failed!!!\n"},
      {1, true, 0xB013, "transfer,dir=write,at=2,addr=E86C",
       "Write base addr failed. Write GPHY failed 1!!!\n"},
      {1, true, 0xB013, "transfer,dir=write,addr=B012", "Write GPHY failed 1!!!\n"},
      {0, true, 0xB013, "transfer,dir=write,at=4,addr=E86C",
       "Write base addr failed. Write GPHY failed 2!!!\n"},
      {0, true, 0xB013, "transfer,dir=write,addr=B014", "Write GPHY failed 2!!!\n"},
      {0, true, 0xB013, "transfer,dir=read,count=ever,addr=B014", "Read GPHY failed 4!!!\n"},
  };
  for (const Case& c : cases) {
    GphyNic g({"chip=KVL3330BvA", c.direct});
    // The failure texts are reported at DBG_INFO, so that level has to be on for the log search
    // below.
    g.nic_.context().DbgMsgLevel |= DBG_INFO;
    // Added once the fixture is built, so that the fault meets the call under test and not the
    // set-up.
    g.nic_.AddFault(c.fault);
    StdoutCapture console;
    uint16_t value = 0;
    const uint32_t result =
        c.write ? WriteGPhyUshort(&g.nic_.context(), &g.nic_.adapter(), kBase, c.offset, 0x1234)
                : ReadGPhyUshort(&g.nic_.context(), &g.nic_.adapter(), kBase, c.offset, value);
    EXPECT_EQ(result, c.write ? GPHY_WRITE_FAIL : GPHY_READ_FAIL) << c.fault;
    EXPECT_NE(g.nic_.Log().find(c.text), std::string::npos) << c.fault << "\n" << g.nic_.Log();
  }
}

}  // namespace KV_UNITY_ID
