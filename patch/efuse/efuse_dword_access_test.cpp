/*
 * Checks DWORD reads and writes, and byte reads on top of them, against a simulated adapter whose
 * fuses, faults and transfer counts the tests set and inspect. The read tests share a fixture with
 * a patterned block 0 and a mostly blank block 1. The write tests build their own adapters, so
 * fuses burnt by one case do not reach the next. Expected read values are worked out from the raw
 * fuses, apart from the code under test, and the table-driven write tests compare log texts as
 * well as codes.
 */
#include "patch/efuse/efuse_dword_access.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_access.h"
#include "tests/support/efuse_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

constexpr bool kDwordChip = true;
// First byte of block 1, whose DWORD indexes start at 0x400 / 4 = 256.
constexpr uint32_t kBlock1 = 0x400;

// What a read of DWORD `index` gives: block 0 masked by its cancel DWORD in block 1; block 1
// itself reads raw.
uint32_t Effective(EfuseNic& nic, uint32_t index) {
  const uint32_t raw = nic.FuseDword(4 * index);
  // For 0x11223344 in block 0, a blank DWORD in block 1 leaves it whole, 0 gives 0, and 0xFFFFFF0F
  // gives 0x11223304.
  return index < 256 ? raw & nic.FuseDword(kBlock1 + 4 * index) : raw;
}

// The fuses cover three mask cases in block 1: blank, all zero and partly zero.
class DwordReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nic_.FillPattern();
    std::vector<uint8_t> fuses = nic_.Fuses();
    // The offsets below count on two blocks of 1024 bytes, so another size has to stop the setup
    // here.
    ASSERT_EQ(fuses.size(), 2048u);
    // Most of block 1 blank; DWORD 5 cancelled, DWORD 9 partly.
    std::fill(fuses.begin() + kBlock1, fuses.end(), 0xFF);
    std::fill_n(fuses.begin() + kBlock1 + 4 * 5, 4, 0x00);
    // Byte 0x424 makes the mask of DWORD 9 0xFFFFFF0F, which drops the upper four bits of its
    // lowest byte.
    fuses[kBlock1 + 4 * 9] = 0x0F;
    nic_.SetFuses(fuses);
  }
  EfuseNic nic_{kDwordChip};
};

TEST_F(DwordReadTest, EveryDwordReadsAsTheChipHoldsIt) {
  IoRequest& context = nic_.context();
  for (uint32_t index = 0; index < 512; ++index) {
    uint32_t value = 0;
    ASSERT_EQ(EFuseReadDword(&context, &nic_.adapter(), static_cast<uint16_t>(4 * index), value),
              0u);
    EXPECT_EQ(value, Effective(nic_, index)) << "DWORD " << index;
  }
  // Guards the fixture: without the cancelled DWORD the loop above would still agree with
  // Effective.
  EXPECT_EQ(Effective(nic_, 5), 0u);
  // The backup banks hold both blocks' raw DWORDs of block 0's indexes.
  const std::vector<uint8_t> fuses = nic_.Fuses();
  // Indexes 0 to 255 filled every slot of both images; the later reads of indexes 256 to 511 must
  // not have disturbed them.
  EXPECT_TRUE(std::equal(context.Efuse.EfuseBk0Image.begin(), context.Efuse.EfuseBk0Image.end(),
                         fuses.begin()));
  EXPECT_TRUE(std::equal(context.Efuse.EfuseBk1Image.begin(), context.Efuse.EfuseBk1Image.end(),
                         fuses.begin() + kBlock1));
  EXPECT_FALSE(nic_.ProgramEnabled());
}

// Byte 0x25, for example, is bits 8 to 15 of DWORD 9, after the mask from block 1 is applied.
TEST_F(DwordReadTest, EveryByteReadsFromItsDword) {
  for (uint32_t r = 0; r < 2048; ++r) {
    uint8_t value = 0;
    ASSERT_EQ(EFuseRead(&nic_.context(), &nic_.adapter(), static_cast<uint16_t>(r), value), 0u);
    EXPECT_EQ(value, static_cast<uint8_t>(Effective(nic_, r / 4) >> (8 * (r % 4)))) << r;
  }
}

TEST_F(DwordReadTest, WithoutBackupBanksOnlyTheDataRegisterIsRead) {
  nic_.context().Efuse.EfuseBackupBank = 0;
  // Clears what the setup counted, so the total below belongs to the one read.
  nic_.sim().ResetStats();
  uint32_t value = 0;
  ASSERT_EQ(EFuseReadDword(&nic_.context(), &nic_.adapter(), 4 * 9, value), 0u);
  EXPECT_EQ(value, Effective(nic_, 9));
  // Enable (2), command, poll (1 busy, 1 done), data, disable (2).
  EXPECT_EQ(nic_.sim().stats().transfers(), 8u);
  EXPECT_EQ(nic_.context().Efuse.EfuseBk0Image[4 * 9], 0u) << "banks not stored";
}

// The DWORD is written as the caller's complete value: only bits that are still 1 can go to 0.
TEST(EFuseWriteDword, WritesTheWholeValueAndChecksTheReadBack) {
  // One burn over known fuses. `after` equals old & value in every row, and `result` is 0 just
  // where that is the value asked for.
  struct Case {
    uint32_t old;
    uint32_t value;
    uint32_t result;
    uint32_t after;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0x12345678, 0, 0x12345678},
      {0x12345678, 0x02240070, 0, 0x02240070},
      {0x12345678, 0x12345678, 0, 0x12345678},
      {0x12345678, 0x00000000, 0, 0x00000000},
      {0x12345678, 0x12345679, E_PG_EFUSE_WRITE, 0x12345678},
      {0x00000000, 0xFFFFFFFF, E_PG_EFUSE_WRITE, 0x00000000},
  };
  for (const Case& c : cases) {
    // Each row runs at 0x40 and at 0x440. The read-back at 0x40 passes through its mask at 0x440,
    // so that DWORD has to be blank for the value to match.
    for (uint16_t address : {uint16_t{0x40}, uint16_t{kBlock1 + 0x40}}) {
      EfuseNic nic(kDwordChip);
      nic.SetFuseDword(address, c.old);
      // Taken once the old value is in place; comparing the whole fuse contents later also catches
      // a burn outside the four bytes.
      std::vector<uint8_t> expected = nic.Fuses();
      for (size_t i = 0; i < 4; ++i) {
        expected[address + i] = static_cast<uint8_t>(c.after >> (8 * i));
      }
      {
        StdoutCapture console;
        EXPECT_EQ(EFuseWriteDword(&nic.context(), &nic.adapter(), address, c.value), c.result)
            << std::hex << c.old << " -> " << c.value << " at " << address;
      }
      EXPECT_EQ(nic.Fuses(), expected);
      uint32_t shadow = 0;
      // Holds for the failing rows too, as the shadow is stored before the burn. The copy into a
      // uint32_t expects a little-endian host.
      std::memcpy(&shadow, &nic.context().Efuse.EfuseShadow[address % 1024], 4);
      EXPECT_EQ(shadow, c.value) << "block 1 shares the shadow";
      EXPECT_FALSE(nic.ProgramEnabled());
      const bool reported = nic.Log().find("EFuseWriteDword 2 reg=") != std::string::npos;
      EXPECT_EQ(reported, c.result != 0) << nic.Log();
      // The chip saw a 1 asked for over a burnt fuse; this test asks for it on purpose.
      EXPECT_EQ(nic.sim().efuse_violations(), c.result != 0 ? 1u : 0u);
      nic.sim().ClearEfuseViolations();
    }
  }
}

TEST(EFuseWriteDword, ZeroInBlock1CancelsTheDwordOfBlock0) {
  EfuseNic nic(kDwordChip);
  nic.SetFuseDword(4 * 7, 0x11223344);
  ASSERT_EQ(EFuseWriteDword(&nic.context(), &nic.adapter(), kBlock1 + 4 * 7, 0), 0u);
  // Starts at 1 so that a call leaving `value` alone cannot pass for a read of 0.
  uint32_t value = 1;
  ASSERT_EQ(EFuseReadDword(&nic.context(), &nic.adapter(), 4 * 7, value), 0u);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(nic.FuseDword(4 * 7), 0x11223344u) << "block 0 itself stays";
}

// Each row injects one fault and expects the code and text of the step it hits. In a write, a
// stuck read command belongs to the check after the burn, hence E_PG_EFUSE_READ_FAIL with an
// EfWrDw text.
TEST(EFuseWriteDword, FailuresOfProgramAndCheckSteps) {
  struct Case {
    const char* fault;
    bool read;  // EFuseReadDword instead of a write
    uint32_t result;
    const char* text;
  };
  // Address 0x40 is index 0x10, so 4010 is its program command and 8010 its read command. The
  // second write to DD04 is the check's read command. Bit 0x10 of byte 0x42 is bit 20 of the
  // DWORD; unburnt, it reads back as 100000.
  const Case cases[] = {
      {"efuse-busy,cmd=program", false, E_PG_EFUSE_WRITE, "EFuse write access flag not changed.\n"},
      {"efuse-busy,cmd=read", false, E_PG_EFUSE_READ_FAIL,
       "EfWrDw EFuse read access flag not changed.\n"},
      {"efuse-busy,cmd=read", true, E_PG_EFUSE_READ_FAIL, "EFuse read access flag not changed.\n"},
      {"efuse-unburnable,pos=42,bits=10", false, E_PG_EFUSE_WRITE,
       "EFuseWriteDword 2 reg=40, dwdata=0, tmpData=100000 \n"},
      {"transfer,dir=write,addr=DD00", false, E_PG_EFUSE_WRITE,
       "EFuseWriteDword 1 reg=40, dwdata=0\n"},
      {"transfer,dir=write,addr=DD04", false, E_PG_EFUSE_WRITE, "EFuseWriteDword 1 EfCmd = 4010\n"},
      {"transfer,dir=write,at=2,addr=DD04", false, E_PG_EFUSE_READ_FAIL,
       "EfWrDw EFuseRead 1 reg=40, data=8010\n"},
      {"transfer,dir=read,count=5,addr=DD04", false, E_PG_EFUSE_WRITE,
       "Check EFuse write access flag failed.\n"},
      {"transfer,dir=read,count=5,addr=DD00", false, E_PG_EFUSE_READ_FAIL,
       "EfWrDw EFuseRead 2 reg=40, data=0\n"},
      {"transfer,dir=write,addr=DD04", true, E_PG_EFUSE_READ_FAIL,
       "EFuseRead 1 reg=40, data=8010\n"},
      {"transfer,dir=read,count=5,addr=DD12-DD15", true, E_PG_EFUSE_READ_FAIL,
       "EFuseRead 2 dwReg=10, dwdataBk0=0\n"},
      {"transfer,dir=read,count=5,addr=DD16-DD19", true, E_PG_EFUSE_READ_FAIL,
       "EFuseRead 2 dwReg=10, dwdataBk1=0\n"},
  };
  for (const Case& c : cases) {
    EfuseNic nic(kDwordChip);
    nic.AddFault(c.fault);
    uint32_t result = 0;
    {
      StdoutCapture console;
      uint32_t value = 0;
      result = c.read ? EFuseReadDword(&nic.context(), &nic.adapter(), 0x40, value)
                      : EFuseWriteDword(&nic.context(), &nic.adapter(), 0x40, 0);
    }
    EXPECT_EQ(result, c.result) << c.fault;
    EXPECT_NE(nic.Log().find(c.text), std::string::npos) << c.fault << "\n" << nic.Log();
    EXPECT_FALSE(nic.ProgramEnabled()) << c.fault;
    // The adapter still answers in these rows, so a failed step alone must not mark the eFuse as
    // lost.
    EXPECT_EQ(nic.context().Efuse.EfuseDeviceLost, 0u) << c.fault;
  }
}

// The adapter goes away partway through the write: the caller still gets the failing step's code,
// and both lost flags are set.
TEST(EFuseWriteDword, FailureOnALostAdapterMarksTheEfuseLost) {
  EfuseNic nic(kDwordChip);
  nic.AddFault("unplug,after=4");
  {
    StdoutCapture console;
    EXPECT_EQ(EFuseWriteDword(&nic.context(), &nic.adapter(), 0x40, 0), E_PG_EFUSE_WRITE);
  }
  EXPECT_EQ(nic.context().DeviceLost, 1u);
  EXPECT_EQ(nic.context().Efuse.EfuseDeviceLost, 1u);
}

}  // namespace KV_UNITY_ID
