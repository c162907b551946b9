/*
 * Exercises byte and DWORD access to a simulated eFuse, mostly on byte chips. Tests set the fuses,
 * optionally add a fault, make the call and then look at the result code, the log and often the
 * fuses themselves. Burnt bits cannot be restored, so the table loops build a new EfuseNic for
 * each case. The failure tests also separate a chip that is merely slow or misses a transfer from
 * an adapter that is gone.
 */
#include "patch/efuse/efuse_access.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_dword_access.h"
#include "tests/support/efuse_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// Argument of EfuseNic that selects the chip's access width; true would give a DWORD chip.
constexpr bool kByteChip = false;

TEST(EFuseRead, EveryByteOfAByteChipReadsAsStored) {
  EfuseNic nic(kByteChip);
  nic.FillPattern();
  const std::vector<uint8_t> fuses = nic.Fuses();
  ASSERT_EQ(fuses.size(), 256u);
  // The counter is wider than a byte because an 8-bit one would wrap at 255 and never reach the
  // end. The run covers both halves of words 0 to 127.
  for (uint16_t r = 0; r < 256; ++r) {
    uint8_t value = 0;
    ASSERT_EQ(EFuseRead(&nic.context(), &nic.adapter(), r, value), 0u) << r;
    EXPECT_EQ(value, fuses[r]) << "byte " << r;
  }
}

// Only 1 bits can be burnt to 0: the write succeeds exactly when the read-back is the value.
TEST(EFuseWrite, BurnsTheBitsToClearAndChecksTheReadBack) {
  struct Case {
    uint8_t old;
    uint8_t value;
    uint32_t result;
    uint8_t after;
  };
  // From 0xA5 to 0x21 the burn pattern is 0x5A | 0x21 = 0x7B, which clears bits 7 and 2. From 0x21
  // to 0xA5 it is 0xDE | 0xA5 = 0xFF, so nothing is burnt and the old value comes back as the
  // mismatch.
  const Case cases[] = {
      {0xFF, 0xA5, 0, 0xA5},
      {0xA5, 0x21, 0, 0x21},
      {0xA5, 0xA5, 0, 0xA5},  // nothing to burn
      {0x5A, 0x00, 0, 0x00},
      {0x21, 0xA5, E_PG_EFUSE_WRITE, 0x21},  // would need 0 bits back at 1
      {0x00, 0xFF, E_PG_EFUSE_WRITE, 0x00},
  };
  for (const Case& c : cases) {
    // The even and the odd byte of one word, 0x20, so both placements of the burn pattern are
    // tried.
    for (uint16_t address : {uint16_t{0x40}, uint16_t{0x41}}) {
      EfuseNic nic(kByteChip);
      // The rest of the eFuse is set to 0xC3, which has 1 bits left to lose; a pattern that
      // spilled into the neighbour would show.
      nic.SetFuse(address, c.old, 0xC3);
      StdoutCapture console;
      EXPECT_EQ(EFuseWrite(&nic.context(), &nic.adapter(), address, c.value), c.result)
          << std::hex << int{c.old} << " -> " << int{c.value} << " at " << address;
      std::vector<uint8_t> expected(256, 0xC3);
      expected[address] = c.after;
      EXPECT_EQ(nic.Fuses(), expected) << "only the byte written changes";
      // The requested value is kept in failing cases as well, so this is compared with c.value and
      // not with c.after.
      EXPECT_EQ(nic.context().Efuse.EfuseShadow[address], c.value);
      EXPECT_FALSE(nic.ProgramEnabled());
      // That line is printed for a read-back mismatch, the one way these cases fail, so it must
      // appear exactly when the result is not 0.
      const bool reported = nic.Log().find("EFuseWrite 2 reg=") != std::string::npos;
      EXPECT_EQ(reported, c.result != 0) << nic.Log();
    }
  }
}

TEST(EFuseWrite, ReportsTheReadBackOfAByteThatDidNotBurn) {
  EfuseNic nic(kByteChip);
  // Position and bits are hexadecimal: bits 7 and 0 of byte 0x21 refuse to burn, which leaves 0x81
  // of an unburnt 0xFF.
  nic.AddFault("efuse-unburnable,pos=21,bits=81");
  StdoutCapture console;
  EXPECT_EQ(EFuseWrite(&nic.context(), &nic.adapter(), 0x21, 0x00), E_PG_EFUSE_WRITE);
  EXPECT_EQ(nic.Fuses()[0x21], 0x81);
  // Going from 0xFF to 0x00 the burn byte is 0x00. At an odd address it fills the high half, so
  // the word is 0x00FF and prints as ff.
  EXPECT_NE(nic.Log().find("EFuseWrite 2 reg=21, data=0, tmpWord=ff, tmpDataOld=ff, tmpData=81 \n"),
            std::string::npos)
      << nic.Log();
}

// Follows one write from 0xF0 to 0x30: the old byte is read because the shadow does not hold it
// yet, 3f is the burn pattern 0x0F | 0x30, and the last bytedata line is the read-back. Each line
// is searched on its own, so their order is not checked.
TEST(EFuseWrite, TracesTheBytesItWorksWith) {
  EfuseNic nic(kByteChip);
  nic.SetFuse(0x30, 0xF0);
  nic.context().DbgMsgLevel |= DBG_TRACE;
  StdoutCapture console;
  ASSERT_EQ(EFuseWrite(&nic.context(), &nic.adapter(), 0x30, 0x30), 0u);
  const std::string log = nic.Log();
  for (const char* line :
       {"#0 EFuseWrite ====>\n", "reg = 30, bytedata = F0\n", "#0 tmpData1 = f0\n",
        "#0 data = 30, tmpData2 = 3f\n", "#0 EnableEFuseWrite ====>\n",
        "#0 DisableEFuseWrite ====>\n", "reg = 30, bytedata = 30\n", "#0 <==== EFuseWrite\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

TEST(EfuseByteAccess, CommandThatStaysBusyTimesOut) {
  struct Case {
    const char* fault;
    bool write;
    uint32_t result;
    const char* text;
  };
  // A write reads the old byte first, so a stuck read command ends it with the read code. Only the
  // stuck program command reaches the write code.
  const Case cases[] = {
      {"efuse-busy,cmd=read", false, E_PG_EFUSE_READ_FAIL, "EFuse read access flag not changed.\n"},
      {"efuse-busy,cmd=read", true, E_PG_EFUSE_READ_FAIL, "EFuse read access flag not changed.\n"},
      {"efuse-busy,cmd=program", true, E_PG_EFUSE_WRITE, "EFuse write access flag not changed.\n"},
  };
  for (const Case& c : cases) {
    EfuseNic nic(kByteChip);
    nic.AddFault(c.fault);
    nic.sim().ResetStats();
    StdoutCapture console;
    uint8_t value = 0;
    const uint32_t result = c.write ? EFuseWrite(&nic.context(), &nic.adapter(), 0x10, 0x00)
                                    : EFuseRead(&nic.context(), &nic.adapter(), 0x10, value);
    EXPECT_EQ(result, c.result) << c.fault;
    EXPECT_NE(nic.Log().find(c.text), std::string::npos) << c.fault;
    // The wait must have read the register at least kEfusePollReads times before giving up.
    EXPECT_GE(nic.sim().stats().reads, kEfusePollReads) << "the bound is a count of reads";
    // In the program row this proves that the enable is taken back although the cycle never
    // completed.
    EXPECT_FALSE(nic.ProgramEnabled()) << c.fault;
    // A chip that stays busy still answers, so the adapter must not be marked as lost.
    EXPECT_EQ(nic.context().DeviceLost, 0u);
  }
}

// Wrong width or an address past the array: refused before any transfer.
TEST(EfuseByteAccess, RefusedRequestsTouchNothing) {
  struct Case {
    bool dword;
    int op;  // 0 EFuseWrite, 1 EFuseReadDword, 2 EFuseWriteDword
    uint16_t address;
    uint32_t result;
    const char* text;
  };
  // 0x100 is the first address past a byte chip's array. 0x41 and 0x42 are not multiples of four,
  // which a DWORD write needs.
  const Case cases[] = {
      {false, 1, 0x40, E_PG_EFUSE_CHANNEL_ACCESS, "#0 Not support DWORD Read Efuse!!!\n"},
      {false, 2, 0x40, E_PG_EFUSE_CHANNEL_ACCESS, "#0 Not support DWORD Write Efuse!!!\n"},
      {true, 0, 0x40, E_PG_EFUSE_CHANNEL_ACCESS, "#0 Not support BYTE Write Efuse!!!\n"},
      {false, 0, 0x100, E_PG_EFUSE_WRITE, "#0 EFuseWrite reg=100 is beyond the eFuse!!!\n"},
      {true, 2, 0x41, E_PG_EFUSE_WRITE, "Please use DWORD access Efuse!!! Reg = 41\n"},
      {true, 2, 0x42, E_PG_EFUSE_WRITE, "Please use DWORD access Efuse!!! Reg = 42\n"},
      {true, 2, 0x800, E_PG_EFUSE_WRITE, "#0 EFuseWriteDword reg=800 is beyond the eFuse!!!\n"},
  };
  for (const Case& c : cases) {
    EfuseNic nic(c.dword);
    nic.FillPattern();
    const std::vector<uint8_t> before = nic.Fuses();
    // Clears the counts after the fill, so the transfers checked below belong to the refused call
    // alone.
    nic.sim().ResetStats();
    const char* name = c.op == 0 ? "EFuseWrite" : c.op == 1 ? "EFuseReadDword" : "EFuseWriteDword";
    uint32_t result = 0;
    {
      StdoutCapture console;
      uint32_t dword = 0;
      switch (c.op) {
        case 0:
          result = EFuseWrite(&nic.context(), &nic.adapter(), c.address, 0x00);
          break;
        case 1:
          result = EFuseReadDword(&nic.context(), &nic.adapter(), c.address, dword);
          break;
        default:
          result = EFuseWriteDword(&nic.context(), &nic.adapter(), c.address, 0);
          break;
      }
    }
    EXPECT_EQ(result, c.result) << c.text;
    // Compares the whole log, so any further line would fail the case too.
    EXPECT_EQ(nic.Log(), std::string(c.text)) << name;
    EXPECT_EQ(nic.sim().stats().transfers(), 0u) << c.text;
    EXPECT_EQ(nic.Fuses(), before) << c.text;
  }
}

TEST(EfuseByteAccess, FailureOnALostAdapterMarksTheEfuseLost) {
  struct Case {
    const char* fault;
    bool write;
    uint32_t result;
    const char* text;
    bool lost;
  };
  // Address 0x12 gives the read command 0x80000000 | 0x12 << 15 = 0x80090000. With after=8 the old
  // byte is still read and the adapter goes during the program cycle, hence the write code. The
  // two transfer rows fail with the adapter still present and must not mark it lost.
  const Case cases[] = {
      {"unplug", false, E_PG_EFUSE_READ_FAIL, "EFuseRead 1 reg=12, data=80090000\n", true},
      {"unplug", true, E_PG_EFUSE_READ_FAIL, "EFuseRead 1 reg=12, data=80090000\n", true},
      {"unplug,after=8", true, E_PG_EFUSE_WRITE, nullptr, true},
      {"transfer,dir=write,addr=DD00", false, E_PG_EFUSE_READ_FAIL,
       "EFuseRead 1 reg=12, data=80090000\n", false},
      {"transfer,dir=read,addr=DD00,count=5", false, E_PG_EFUSE_READ_FAIL, nullptr, false},
  };
  for (const Case& c : cases) {
    EfuseNic nic(kByteChip);
    nic.AddFault(c.fault);
    StdoutCapture console;
    uint8_t value = 0;
    const uint32_t result = c.write ? EFuseWrite(&nic.context(), &nic.adapter(), 0x12, 0x00)
                                    : EFuseRead(&nic.context(), &nic.adapter(), 0x12, value);
    EXPECT_EQ(result, c.result) << c.fault;
    if (c.text != nullptr) {
      EXPECT_NE(nic.Log().find(c.text), std::string::npos) << c.fault << "\n" << nic.Log();
    }
    // Both flags must agree: the general one for the adapter and the one the eFuse code keeps.
    EXPECT_EQ(nic.context().DeviceLost, c.lost ? 1u : 0u) << c.fault;
    EXPECT_EQ(nic.context().Efuse.EfuseDeviceLost, c.lost ? 1u : 0u) << c.fault;
  }
}

// A read whose wait could not see the command finish leaves it running in the chip, which
// ignores a command written meanwhile: the next read must wait for it, never take its reply.
TEST(EFuseRead, AReadAfterAnUnfinishedOneGetsItsOwnByte) {
  for (const bool dword : {false, true}) {
    SCOPED_TRACE(dword ? "DWORD chip" : "byte chip");
    EfuseNic nic(dword);
    nic.FillPattern();
    const std::vector<uint8_t> fuses = nic.Fuses();
    char fault[80];
    // The failing reads have to hit the register this chip width polls for completion, so the
    // address depends on the width.
    std::snprintf(fault, sizeof fault, "transfer,dir=read,space=pla,addr=%X,count=5",
                  dword ? kEfuseDwordCommand : kEfuseCommandData);
    nic.AddFault(fault);
    uint32_t first = 0;
    uint32_t second = 0;
    uint8_t value = 0;
    {
      StdoutCapture console;
      // 0x10 and 0x23 lie in different words and different DWORDs, so the first command's reply
      // cannot contain the byte the second read wants.
      first = EFuseRead(&nic.context(), &nic.adapter(), 0x10, value);
      second = EFuseRead(&nic.context(), &nic.adapter(), 0x23, value);
    }
    EXPECT_NE(first, 0u) << "its wait fails";
    // Stops here on failure, because a failed read does not set `value`.
    ASSERT_EQ(second, 0u) << nic.Log();
    EXPECT_EQ(value, fuses[0x23]);
  }
}

}  // namespace KV_UNITY_ID
