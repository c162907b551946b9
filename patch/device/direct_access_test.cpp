/*
 * Tests DirectRead and DirectWrite against an emulated chip. The fixture fills a scratch area with
 * a known pattern, and the tests compare data, request counts and byte counts for aligned,
 * unaligned and split transfers. Faults injected into the emulator show how register types differ
 * in retrying, giving up or passing over a failure. The last tests pin down the exact text of the
 * reports.
 */
#include "patch/device/direct_access.h"

#include <gtest/gtest.h>

#include <numeric>

#include "patch/base/debug_levels.h"
#include "patch/device/emulated_nic.h"
#include "patch/device/register_type.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// Plain registers of the emulated chip, filled with a pattern before each test.
constexpr uint16_t kScratch = 0x2000;
// Leaves room for the longest transfer here, 4096 bytes from an unaligned address, with untouched
// bytes after it.
constexpr size_t kScratchBytes = 8192;

// Holds the chip and a copy of the pattern, from which the expected bytes are taken.
class DirectAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pattern_.resize(kScratchBytes);
    // The value is a single byte and wraps after 0xFF, so the pattern repeats every 256 bytes.
    std::iota(pattern_.begin(), pattern_.end(), uint8_t{0x31});
    nic_.Poke(Space::kPla, kScratch, pattern_);
    nic_.Poke(Space::kUsb, kScratch, pattern_);
    // Each test counts its own requests only.
    nic_.sim().ResetStats();
  }

  // `address` is a register address inside the scratch area, not an offset into the pattern.
  std::vector<uint8_t> Expected(uint16_t address, size_t length) const {
    auto from = pattern_.begin() + (address - kScratch);
    return std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(length));
  }

  EmulatedNic nic_{{"chip=KVL3330vA"}};
  std::vector<uint8_t> pattern_;
};

TEST_F(DirectAccessTest, ReadsFromTheDoubleWordBelowAndSplitsAtTheLimit) {
  struct Case {
    uint16_t max;
    uint16_t address;
    uint16_t length;
    uint64_t requests;
    uint64_t bytes;  // requested in all
  };
  // With limit 64, 64 bytes from offset 1 need 65. The first request asks for 64 and yields 63 of
  // the caller's bytes, the second asks for the 1 left, 65 in all. From offset 3, 61 bytes just
  // fill one request of 64.
  const Case cases[] = {
      {4096, kScratch + 3, 2, 1, 5}, {4096, kScratch, 4, 1, 4},
      {4096, kScratch + 1, 1, 1, 2}, {64, kScratch + 1, 64, 2, 65},
      {64, kScratch + 2, 63, 2, 65}, {64, kScratch, 64, 1, 64},
      {64, kScratch + 3, 61, 1, 64}, {4096, kScratch + 1, 4096, 2, 4097},
  };
  for (const Case& c : cases) {
    nic_.context().MaxRegSizeRW = c.max;
    nic_.sim().ResetStats();
    std::vector<uint8_t> buffer(c.length);
    EXPECT_NE(
        DirectRead(&nic_.context(), &nic_.adapter(), REG_PLA, c.address, buffer.data(), c.length),
        0u);
    EXPECT_EQ(buffer, Expected(c.address, c.length)) << std::hex << c.address;
    const kvsim::TransferStats stats = nic_.sim().stats();
    EXPECT_EQ(stats.reads, c.requests) << std::hex << c.address;
    EXPECT_EQ(stats.bytes_read, c.bytes) << std::hex << c.address;
    EXPECT_LE(stats.largest, c.max);
  }
}

// The limit applies to the caller's length: 65 bytes are refused even from an aligned address, and
// are not split.
TEST_F(DirectAccessTest, TransferAboveTheLimitFailsWithoutARequest) {
  nic_.context().MaxRegSizeRW = 64;
  std::vector<uint8_t> buffer(65, 0xAA);
  EXPECT_EQ(DirectRead(&nic_.context(), &nic_.adapter(), REG_PLA, kScratch, buffer.data(), 65), 0u);
  EXPECT_EQ(DirectWrite(&nic_.context(), &nic_.adapter(), REG_PLA, kScratch, buffer.data(), 65),
            0u);
  EXPECT_EQ(nic_.sim().stats().transfers(), 0u);
  EXPECT_EQ(nic_.Peek(Space::kPla, kScratch, 4), Expected(kScratch, 4));
  EXPECT_EQ(nic_.Log(), "") << "no report either";
}

// Reads try up to five times; types 2 and 3 once; types 4 and 5 pass a failure over.
TEST(DirectAccess, ReadAttemptsByType) {
  struct Case {
    uint8_t type;
    const char* fault;
    uint64_t attempts;
    uint32_t result;
    // One line for each attempt that failed and was not passed over, the last one included: five
    // failures give five lines.
    int retryLines;
  };
  // A count of 2 makes the third attempt succeed. The types that skip failures return 1 after one
  // failed read, so they write no retry line.
  const Case cases[] = {
      {REG_PLA, "transfer,dir=read,count=2", 3, 1, 2},
      {REG_USB, "transfer,dir=read,count=4", 5, 1, 4},
      {REG_PLA, "transfer,dir=read,count=ever", 5, 0, 5},
      {REG_USB_NO_RETRY, "transfer,dir=read", 1, 0, 1},
      {REG_PLA_NO_RETRY, "transfer,dir=read", 1, 0, 1},
      {REG_USB_SKIP_FAIL, "transfer,dir=read,count=ever", 1, 1, 0},
      {REG_PLA_SKIP_FAIL, "transfer,dir=read,count=ever", 1, 1, 0},
      {7, "transfer,dir=read,count=2,space=usb", 3, 1, 2},  // unknown types act as USB
  };
  for (const Case& c : cases) {
    EmulatedNic nic({"chip=KVL3330vA"});
    nic.AddFault(c.fault);
    nic.sim().ResetStats();
    uint8_t buffer[2] = {};
    EXPECT_EQ(DirectRead(&nic.context(), &nic.adapter(), c.type, 0xE612, buffer, 2), c.result)
        << c.fault;
    EXPECT_EQ(nic.sim().stats().reads, c.attempts) << c.fault;
    const std::string log = nic.Log();
    int lines = 0;
    // The search text must keep the spelling that the report uses.
    for (size_t at = log.find("DirectRead Rety"); at != std::string::npos;
         at = log.find("DirectRead Rety", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, c.retryLines) << c.fault;
    // The mark must appear for the types that skip failures and for no others.
    EXPECT_EQ(log.find("(skipped)") != std::string::npos, RegSkipsFailure(c.type)) << c.fault;
  }
}

// A split read whose first request fails is not passed by its second half.
TEST_F(DirectAccessTest, SplitReadWithAFailedFirstRequestIsTriedAgainWhole) {
  // Limit 64 and an address one byte past a double word force the read into two requests.
  nic_.context().MaxRegSizeRW = 64;
  nic_.AddFault("transfer,dir=read");
  std::vector<uint8_t> buffer(64);
  EXPECT_NE(DirectRead(&nic_.context(), &nic_.adapter(), REG_PLA, kScratch + 1, buffer.data(), 64),
            0u);
  EXPECT_EQ(buffer, Expected(kScratch + 1, 64));
  EXPECT_EQ(nic_.sim().stats().reads, 3u) << "first half alone, then both halves";
}

// Writes carry whole double words; the byte enables let only the data through.
TEST_F(DirectAccessTest, WritesChangeOnlyTheirBytes) {
  struct Case {
    uint16_t max;
    uint16_t address;
    uint16_t length;
    uint64_t requests;
    uint64_t bytes;
  };
  // One byte at offset 2 would need 3 bytes and is raised to the 4-byte minimum. The minimum holds
  // for single requests only: with limit 64, 62 bytes from offset 3 go as 64 and 1, 65 in all.
  const Case cases[] = {
      {4096, kScratch + 2, 1, 1, 4}, {4096, kScratch + 3, 2, 1, 5},
      {4096, kScratch + 1, 6, 1, 7}, {4096, kScratch + 8, 8, 1, 8},
      {4096, kScratch + 4, 3, 1, 4}, {64, kScratch + 1, 64, 2, 65},
      {64, kScratch + 3, 62, 2, 65}, {4096, kScratch + 2, 4096, 2, 4098},
  };
  for (const Case& c : cases) {
    // Puts the pattern back and resets the counts, as the case before has changed both.
    SetUp();
    nic_.context().MaxRegSizeRW = c.max;
    std::vector<uint8_t> data(c.length);
    // Starting at 0x80 makes every written byte differ from the pattern byte it replaces, so a
    // byte that was not written is noticed.
    std::iota(data.begin(), data.end(), uint8_t{0x80});
    EXPECT_NE(
        DirectWrite(&nic_.context(), &nic_.adapter(), REG_PLA, c.address, data.data(), c.length),
        0u);
    std::vector<uint8_t> expected = pattern_;
    std::copy(data.begin(), data.end(), expected.begin() + (c.address - kScratch));
    // The whole area is compared, which also finds stray writes before or after the data.
    EXPECT_EQ(nic_.Peek(Space::kPla, kScratch, kScratchBytes), expected) << std::hex << c.address;
    EXPECT_EQ(nic_.sim().stats().writes, c.requests) << std::hex << c.address;
    EXPECT_EQ(nic_.sim().stats().bytes_written, c.bytes) << std::hex << c.address;
  }
}

TEST(DirectAccess, FailedWriteIsNotRetriedUnlessItsTypePassesItOver) {
  struct Case {
    uint8_t type;
    uint32_t result;
    const char* status;
  };
  // Types that skip failures return 1 and mark the status; the others return 0 and log a retry
  // line, although no second write follows.
  const Case cases[] = {
      {REG_USB, 0, "--- Status = 0 ---\n"},
      {REG_PLA_NO_RETRY, 0, "--- Status = 0 ---\n"},
      {REG_USB_SKIP_FAIL, 1, "--- Status = 0(skipped) ---\n"},
      {REG_PLA_SKIP_FAIL, 1, "--- Status = 0(skipped) ---\n"},
  };
  for (const Case& c : cases) {
    EmulatedNic nic({"chip=KVL3330vA"});
    nic.AddFault("transfer,dir=write,count=ever");
    nic.sim().ResetStats();
    const uint8_t data[2] = {0x12, 0x34};
    EXPECT_EQ(DirectWrite(&nic.context(), &nic.adapter(), c.type, 0xD800, data, 2), c.result);
    // One write for every type, even though the fault would last for more.
    EXPECT_EQ(nic.sim().stats().writes, 1u);
    const std::string log = nic.Log();
    EXPECT_NE(log.find(c.status), std::string::npos) << log;
    EXPECT_EQ(log.find("#0 DirectWrite Rety 1 times!!!\n") != std::string::npos, c.result == 0)
        << log;
  }
}

TEST_F(DirectAccessTest, FailedTransferReportsRequestDataAndStatus) {
  // The request for 0xE612 starts at the double word below, 0xE610, so the fault range covers that
  // address.
  nic_.AddFault("transfer,dir=read,addr=E610-E613");
  StdoutCapture console;
  // Left unset on purpose of the check: DirectRead copies the zeroed request data even after a
  // failure, which is why the report shows 00 00.
  uint8_t buffer[2];
  EXPECT_EQ(DirectRead(&nic_.context(), &nic_.adapter(), REG_PLA_NO_RETRY, 0xE612, buffer, 2), 0u);
  EXPECT_EQ(nic_.Log(),
            "#0 DirectRead Type = 1, Len = 2, address = E612, Value = \n"
            " 00 00--- Status = 0 ---\n"
            "#0 DirectRead Rety 1 times!!!\n");
  // The console line has a space before its line break that the log line lacks.
  EXPECT_NE(console.Text().find("#0 DirectRead Rety 1 times!!! \n"), std::string::npos);
}

TEST_F(DirectAccessTest, SuccessfulTransfersAreReportedOnlyWithDeviceLevel) {
  // The report prints the length in hex, so 18 appears as 12. It is also one byte more than the
  // first line of the dump holds, which puts 42 on a second line.
  std::vector<uint8_t> buffer(18);
  DirectRead(&nic_.context(), &nic_.adapter(), REG_USB, kScratch, buffer.data(), 18);
  EXPECT_EQ(nic_.Log(), "");
  // The same read is made again with the device level on, so the level alone explains the new
  // report.
  nic_.context().DbgMsgLevel |= DBG_DEVICE;
  DirectRead(&nic_.context(), &nic_.adapter(), REG_USB, kScratch, buffer.data(), 18);
  EXPECT_EQ(nic_.Log(),
            "#0 DirectRead Type = 0, Len = 12, address = 2000, Value = \n"
            " 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41\n"
            " 42--- Status = 1 ---\n");
}

}  // namespace KV_UNITY_ID
