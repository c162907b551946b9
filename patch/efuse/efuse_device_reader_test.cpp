/*
 * Runs the end-of-content seek through the device reader on emulated byte and DWORD chips. One
 * test checks the position found behind content of known length, the other what the seek answers
 * when the adapter is gone.
 */
#include "patch/efuse/efuse_device_reader.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "tests/support/efuse_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// The seek over an emulated chip's eFuse: records in the main area, then the first
// unwritten byte where new records go.
TEST(EfuseDeviceReader, SeekFindsTheEndOfTheContentOnTheChip) {
  struct Case {
    bool dword;
    uint16_t used;  // bytes of content from the area's start
  };
  // Each chip type gets an empty area and a length that is no multiple of 4 (0x23 = 35, 0x41 =
  // 65), so an end rounded to a DWORD would fail.
  const Case cases[] = {{false, 0}, {false, 0x23}, {true, 0}, {true, 0x41}};
  for (const Case& c : cases) {
    EfuseNic nic(c.dword);
    IoRequest& context = nic.context();
    context.HwSuppOtpVer = c.dword ? 2 : 1;
    context.Efuse.HwSuppInternalEfuseVer = c.dword ? 2 : 1;
    context.Efuse.EfuseAutoloadEnd = c.dword ? 0x1CC : 0xBA;
    // 0xFF stands for unwritten, so the first such byte behind the fillers is the expected end.
    std::vector<uint8_t> fuses(nic.Fuses().size(), 0xFF);
    std::fill_n(fuses.begin(), c.used, 0x00);  // fillers
    nic.SetFuses(fuses);
    const uint16_t end = EfuseSeekGphyUphyAndEndOfOtp(
        &context, &nic.adapter(), RecordKind::EndOfAutoload, 0, nullptr, 0, false, 0);
    EXPECT_EQ(end, c.used) << (c.dword ? "DWORD" : "byte") << " chip";
  }
}

TEST(EfuseDeviceReader, ReadFailureEndsTheSeekAsFull) {
  EfuseNic nic(false);
  IoRequest& context = nic.context();
  context.HwSuppOtpVer = 1;
  context.Efuse.HwSuppInternalEfuseVer = 1;
  context.Efuse.EfuseAutoloadEnd = 0xBA;
  nic.AddFault("unplug");
  uint16_t end = 0;
  {
    StdoutCapture console;
    end = EfuseSeekGphyUphyAndEndOfOtp(&context, &nic.adapter(), RecordKind::EndOfAutoload, 0,
                                       nullptr, 0, false, 0);
  }
  // 0x100 lies beyond the autoload end 0xBA, so a failed read cannot pass for a free position.
  EXPECT_EQ(end, 0x100);
  EXPECT_EQ(context.Efuse.EfuseDeviceLost, 1u);
}

}  // namespace KV_UNITY_ID
