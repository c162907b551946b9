/*
 * Runs CheckHwRetry against emulated chips and judges it by its return value, the adapter's
 * RecoveryRetry and the printed log. The first test leaves the chips healthy, the second makes
 * reads fail or changes the ID that the answer is compared with, and the third compares the whole
 * trace output. Each case builds its own EmulatedNic, so the count starts afresh every time.
 */
#include "patch/device/hw_check.h"

#include <gtest/gtest.h>

#include "patch/device/emulated_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// The chips read their TCR two ways: PLA 0xE612, or (3480) a raw request for USB 0x0040.
const char* const kChips[] = {"chip=KVL3320B", "chip=KVL3330vA", "chip=KVL3360", "chip=KVL3480EPU"};

TEST(CheckHwRetry, AdapterThatStillAnswersWithItsTcrPasses) {
  for (const char* chip : kChips) {
    EmulatedNic nic({chip});
    StdoutCapture console;
    EXPECT_TRUE(CheckHwRetry(&nic.context(), &nic.adapter())) << chip;
    // The second call shows that a pass does not reset the count: RecoveryRetry goes from 0 to 1
    // to 2, and the log line checked below carries the 2.
    EXPECT_TRUE(CheckHwRetry(&nic.context(), &nic.adapter())) << chip;
    EXPECT_EQ(nic.adapter().RecoveryRetry, 2) << chip;
    const std::string log = nic.Log();
    EXPECT_NE(log.find("#0 Check RecoveryRetry 2 times...\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("fail"), std::string::npos) << log;
  }
}

TEST(CheckHwRetry, LostOrChangedAdapterFails) {
  struct Case {
    const char* chip;
    const char* fault;  // null: the adapter was identified as another chip revision
    const char* readFailure;
  };
  const Case cases[] = {
      {"chip=KVL3330vA", "unplug", "#0 ReadUshort TCR fail\n"},
      {"chip=KVL3360", "transfer,addr=E612,count=ever", "#0 ReadUshort TCR fail\n"},
      {"chip=KVL3480EPU", "unplug", nullptr},
      {"chip=KVL3330vA", nullptr, nullptr},
      {"chip=KVL3480EPU", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EmulatedNic nic({c.chip});
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    } else {
      // Flipping one bit of the expected ID leaves the chip answering normally, so it is the
      // comparison that has to fail here and not the transfer.
      nic.adapter().ICVerID ^= 0x10;
    }
    StdoutCapture console;
    EXPECT_FALSE(CheckHwRetry(&nic.context(), &nic.adapter())) << c.chip;
    EXPECT_EQ(nic.adapter().RecoveryRetry, 1);
    const std::string log = nic.Log();
    if (c.readFailure != nullptr) {
      EXPECT_NE(log.find(c.readFailure), std::string::npos) << log;
    }
    // Searched for as one string, so the three lines must come out together and in this order.
    const std::string tail =
        "#0 Get chip type fail! Retry 1 times...\n"
        "#0 Check RecoveryRetry 1 times...\n"
        "#0 CheckHwRetry fail!!!\n";
    EXPECT_NE(log.find(tail), std::string::npos) << log;
  }
}

TEST(CheckHwRetry, TracesTheTcrItRead) {
  EmulatedNic nic({"chip=KVL3330BvA"});
  // The exact comparison below needs the trace lines, and it also rejects any further output.
  nic.context().DbgMsgLevel |= DBG_TRACE;
  StdoutCapture console;
  EXPECT_TRUE(CheckHwRetry(&nic.context(), &nic.adapter()));
  EXPECT_EQ(nic.Log(),
            "#0 CheckHwRetry ====>\n"
            "#0 TmpTCR = 6000,Value = 6000\n"
            "#0 Check RecoveryRetry 1 times...\n"
            "#0 <==== CheckHwRetry\n");
}

}  // namespace KV_UNITY_ID
