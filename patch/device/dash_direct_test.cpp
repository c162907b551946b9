/*
 * Tests direct reads and writes on an emulated chip, with the emulator's own store as the
 * reference. Successful writes must reach the store and read back the same; failed ones must
 * report the failing step and then the request.
 */
#include "patch/device/dash_direct.h"

#include <gtest/gtest.h>

#include "diaglib/sim/emulator.h"
#include "patch/device/emulated_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// Looks into the emulated medium without a register request, so it adds no transfer through the
// code under test. The index must be one that FindDashItem knows, since the slot is used
// unchecked.
std::vector<uint8_t> StoredItem(EmulatedNic& nic, uint16_t index, size_t length) {
  const kvsim::DashItemSlot* slot = kvsim::FindDashItem(index);
  return nic.sim().WithMedia([&](kvsim::AdapterMedia& m) {
    std::span<uint8_t> store = m[kvsim::Medium::kDash].bytes();
    return std::vector<uint8_t>(store.begin() + slot->offset,
                                store.begin() + slot->offset + static_cast<std::ptrdiff_t>(length));
  });
}

TEST(DashDirect, WriteReadsBackAndCompares) {
  struct Case {
    uint16_t index;
    std::vector<uint8_t> data;
  };
  // The items have 6, 2 and 64 bytes, so each case uses its own length for the write, the read and
  // the store.
  const Case cases[] = {
      {kvsim::kDashNodeId, {0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}},
      {kvsim::kDashVid, {0x7E, 0x3A}},
      {kvsim::kDashProduct, std::vector<uint8_t>(64, 'K')},
  };
  for (const Case& c : cases) {
    EmulatedNic nic({"chip=KVL3480EPU"});
    const auto length = static_cast<uint16_t>(c.data.size());
    nic.sim().ResetStats();
    EXPECT_NE(DashDirectWrite(&nic.context(), &nic.adapter(), c.index, c.data.data(), length), 0u);
    EXPECT_EQ(nic.sim().stats().writes, 1u);
    EXPECT_EQ(nic.sim().stats().reads, 1u) << "the write is read back";
    EXPECT_EQ(StoredItem(nic, c.index, c.data.size()), c.data);
    std::vector<uint8_t> read(c.data.size());
    EXPECT_NE(DashDirectRead(&nic.adapter(), c.index, read.data(), length), 0u);
    EXPECT_EQ(read, c.data);
  }
}

TEST(DashDirect, FailuresReportTheStepThenTheRequest) {
  struct Case {
    uint16_t index;
    const char* fault;
    const char* step;
  };
  // The first case needs no fault, because the item itself refuses the write; the others fail the
  // write or the read-back.
  const Case cases[] = {
      {kvsim::kDashFirmwareVersion, nullptr, "#0 DashDirWrite Fail!\n"},  // read-only item
      {kvsim::kDashNodeId, "transfer,dir=write", "#0 DashDirWrite Fail!\n"},
      {kvsim::kDashNodeId, "transfer,dir=read", "#0 Check DashDirWrite Fail!\n"},
  };
  for (const Case& c : cases) {
    EmulatedNic nic({"chip=KVL3480EPU"});
    nic.context().DbgMsgLevel |= DBG_INFO;
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    const std::vector<uint8_t> before = StoredItem(nic, c.index, 6);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    StdoutCapture console;
    EXPECT_EQ(DashDirectWrite(&nic.context(), &nic.adapter(), c.index, data, 6), 0u);
    char request[96];
    std::snprintf(request, sizeof request, "Reg = 0x3320, wIndex = 0x%x, len = 6", c.index);
    EXPECT_EQ(nic.Log(), std::string(c.step) + "#0 DashDirectWrite fail!\n " + request);
    // The console text has a space where the log has a line break, and ends with a line break that
    // the log lacks.
    EXPECT_EQ(console.Text(), std::string(c.step) + "#0 DashDirectWrite fail! " + request + "\n");
    // When only the read-back fails, the write has already gone through, so the old contents are
    // expected just in the other two cases.
    if (c.fault == nullptr || std::string(c.fault) == "transfer,dir=write") {
      EXPECT_EQ(StoredItem(nic, c.index, 6), before);
    }
  }
}

TEST(DashDirect, FailedReadLeavesTheDestination) {
  EmulatedNic nic({"chip=KVL3480EPU"});
  nic.AddFault("transfer,dir=read");
  // The filler 0xEE would be lost if a failed read copied its request data.
  std::vector<uint8_t> read(6, 0xEE);
  EXPECT_EQ(DashDirectRead(&nic.adapter(), kvsim::kDashNodeId, read.data(), 6), 0u);
  EXPECT_EQ(read, std::vector<uint8_t>(6, 0xEE));
}

}  // namespace KV_UNITY_ID
