/*
 * Checks the guarded register access on an emulated adapter. The first test injects transfer
 * faults or an unplug and follows their effect on the status, the number of adapter checks and
 * DeviceLost. The second writes overlapping values of different widths and compares the raw bytes
 * and the values read back.
 */
#include "patch/device/guarded_access.h"

#include <gtest/gtest.h>

#include "patch/device/emulated_nic.h"
#include "patch/device/register_type.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// What a failed access leads to: nothing more when a retry succeeds, the adapter check
// otherwise, and DeviceLost when the check fails too.
TEST(GuardedAccess, FailureRunsTheAdapterCheckAndMarksALostAdapter) {
  enum Op { READ, WRITE };
  struct Case {
    Op op;
    uint8_t type;
    const char* fault;
    bool succeeds;
    uint8_t checks;
    bool lost;
  };
  // A plain REG_PLA read outlasts two faults by retrying, so no check runs. A single fault on the
  // no-retry type or on a write fails the access, but the check that follows gets its answer and
  // the adapter is kept. After an unplug the check fails as well. The skip-fail types report
  // success even then, so the guard sees no failure and DeviceLost stays 0.
  const Case cases[] = {
      {READ, REG_PLA, nullptr, true, 0, false},
      {READ, REG_PLA, "transfer,dir=read,count=2", true, 0, false},
      {READ, REG_PLA_NO_RETRY, "transfer,dir=read", false, 1, false},
      {READ, REG_PLA, "unplug", false, 1, true},
      {READ, REG_PLA_SKIP_FAIL, "unplug", true, 0, false},
      {WRITE, REG_USB, "transfer,dir=write", false, 1, false},
      {WRITE, REG_USB, "unplug", false, 1, true},
      {WRITE, REG_USB_SKIP_FAIL, "unplug", true, 0, false},
  };
  for (const Case& c : cases) {
    EmulatedNic nic({"chip=KVL3330vA"});
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    StdoutCapture console;
    uint32_t status = 0;
    if (c.op == READ) {
      uint16_t value = 0;
      status = ReadRegWord(&nic.context(), &nic.adapter(), c.type, 0xE612, value);
    } else {
      status = WriteRegWord(&nic.context(), &nic.adapter(), c.type, 0xD800, 0x1234);
    }
    const std::string what = std::string(c.op == READ ? "read " : "write ") +
                             std::to_string(c.type) + " " + (c.fault ? c.fault : "");
    EXPECT_EQ(status != 0, c.succeeds) << what;
    // CheckHwRetry raises RecoveryRetry by one per call, so the field tells how many checks ran.
    EXPECT_EQ(nic.adapter().RecoveryRetry, c.checks) << what;
    EXPECT_EQ(nic.context().DeviceLost, c.lost ? 1u : 0u) << what;
  }
}

TEST(GuardedAccess, ValuesAreLittleEndian) {
  EmulatedNic nic({"chip=KVL3330vA"});
  IoRequest& context = nic.context();
  Adapter& adapter = nic.adapter();
  ASSERT_NE(WriteRegDword(&context, &adapter, REG_PLA, 0x2001, 0x11223344), 0u);
  EXPECT_EQ(nic.Peek(Space::kPla, 0x2001, 4), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
  // Overwrites the upper half of the DWORD at 0x2001: bytes 22 11 at 0x2003 and 0x2004 become B2
  // A1. Both addresses are odd, so unaligned access is covered too.
  ASSERT_NE(WriteRegWord(&context, &adapter, REG_PLA, 0x2003, 0xA1B2), 0u);
  ASSERT_NE(WriteRegByte(&context, &adapter, REG_PLA, 0x2000, 0x5A), 0u);
  EXPECT_EQ(nic.Peek(Space::kPla, 0x2000, 6),
            (std::vector<uint8_t>{0x5A, 0x44, 0x33, 0xB2, 0xA1, 0x00}));
  uint32_t dword = 0;
  uint16_t word = 0;
  uint8_t byte = 0;
  ASSERT_NE(ReadRegDword(&context, &adapter, REG_PLA, 0x2000, dword), 0u);
  ASSERT_NE(ReadRegWord(&context, &adapter, REG_PLA, 0x2003, word), 0u);
  ASSERT_NE(ReadRegByte(&context, &adapter, REG_PLA, 0x2004, byte), 0u);
  EXPECT_EQ(dword, 0xB233445Au);
  EXPECT_EQ(word, 0xA1B2);
  EXPECT_EQ(byte, 0xA1);
}

}  // namespace KV_UNITY_ID
