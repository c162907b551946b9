#include "patch/flash/flash_protection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "patch/flash/flash_memory.h"
#include "tests/support/flash_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

struct PartCase {
  const char* name;
  const char* part;
  FlashTransport transport;
};

void PrintTo(const PartCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr PartCase kProtectedParts[] = {
    {"AtmelHardware", "AT26DF081A", FlashTransport::kHardware},
    {"AtmelWaveform", "AT26DF081A", FlashTransport::kWaveform},
    {"AtmelBitBang", "AT26DF081A", FlashTransport::kBitBang},
    {"SstHardware", "SST25VF080B", FlashTransport::kHardware},
    {"SstWaveform", "SST25VF080B", FlashTransport::kWaveform},
    {"SstBitBang", "SST25VF080B", FlashTransport::kBitBang},
};

class ProtectedAtPowerUp : public ::testing::TestWithParam<PartCase> {
 protected:
  ProtectedAtPowerUp() : nic_("chip=KVL3330BvA", GetParam().transport, GetParam().part) {
    nic_.Identify();
    nic_.SetFlashBytes(0, foreign_);
  }
  IoRequest* context() { return &nic_.context(); }
  Adapter* adapter() { return &nic_.adapter(); }

  FlashNic nic_;
  const std::vector<uint8_t> foreign_ = Pattern(2 * 65536, 21);
};

// The part powers up protected: erase and program do nothing on it until the protection is
// cleared, so a block that ends up erased and a sector that ends up written show it was.
TEST_P(ProtectedAtPowerUp, IsUnprotectedBeforeEraseAndProgram) {
  ASSERT_EQ(FlashEraseBlock(context(), adapter(), 1), 0u);
  EXPECT_EQ(nic_.FlashBytes(65536, 65536), std::vector<uint8_t>(65536, 0xFF));
  EXPECT_EQ(nic_.FlashBytes(0, 65536),
            std::vector<uint8_t>(foreign_.begin(), foreign_.begin() + 65536));
  const std::vector<uint8_t> data = Pattern(600, 5);
  ASSERT_EQ(FlashWriteSector(context(), adapter(), 1, 0, data), 0u);
  EXPECT_EQ(nic_.FlashBytes(65536, 600), data);
}

// A protection that cannot be cleared fails every erase and program with a flash failure code
// and a message, and the part keeps its bytes.
TEST_P(ProtectedAtPowerUp, ProtectionThatStaysSetFailsEraseAndProgram) {
  nic_.AddFault("flash-protected");
  context()->DbgMsgLevel |= DBG_INFO;
  std::string text;
  {
    StdoutCapture console;
    EXPECT_EQ(FlashEraseBlock(context(), adapter(), 1),
              static_cast<uint32_t>(E_PG_FLASH_ERASE_FAIL));
    EXPECT_EQ(FlashEraseSector(context(), adapter(), 3),
              static_cast<uint32_t>(E_PG_FLASH_ERASE_FAIL));
    EXPECT_EQ(FlashErase(context(), adapter()), static_cast<uint32_t>(E_PG_FLASH_ERASE_FAIL));
    EXPECT_EQ(FlashWritePage(context(), adapter(), 1, 0, 0, Pattern(256, 6)),
              static_cast<uint32_t>(E_PG_FLASH_PROGRAM_FAILED));
    text = console.Text();
  }
  EXPECT_TRUE(nic_.FlashBytes(0, foreign_.size()) == foreign_);
  EXPECT_NE(text.find("#0 Flash write protection cannot be cleared !!!\n"), std::string::npos)
      << text;
  EXPECT_EQ(context()->Flash.FlashEnablePending, 1);
  EXPECT_EQ(context()->Flash.FlashLastPage, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, ProtectedAtPowerUp, ::testing::ValuesIn(kProtectedParts),
                         [](const auto& info) { return info.param.name; });

// A part still busy with an earlier erase is not taken for one whose protection stays set: its
// status cannot be written, and the failure says why.
TEST(ProtectedPartBusy, FailsAsBusyNotAsProtected) {
  FlashNic nic("chip=KVL3330BvA", FlashTransport::kHardware, "SST25VF080B");
  nic.Identify();
  nic.AddFault("flash-busy");
  nic.context().DbgMsgLevel |= DBG_INFO;
  std::string text;
  {
    StdoutCapture console;
    EXPECT_NE(FlashEraseBlock(&nic.context(), &nic.adapter(), 1), 0u);
    text = console.Text();
  }
  EXPECT_EQ(text.find("Flash stays busy"), std::string::npos) << text;
  {
    StdoutCapture console;
    EXPECT_EQ(FlashEraseBlock(&nic.context(), &nic.adapter(), 2),
              static_cast<uint32_t>(E_PG_FLASH_ERASE_FAIL));
    text = console.Text();
  }
  EXPECT_NE(text.find("#0 Flash stays busy !!!\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("protection cannot be cleared"), std::string::npos) << text;
}

// A part that powers up open is erased and programmed as before: no status is read or written
// by bit-bang around the hardware mode's erase.
TEST(OpenPart, GetsNoProtectionClearing) {
  FlashNic nic("chip=KVL3330BvA");
  nic.Identify();
  nic.context().DbgMsgLevel |= DBG_DEVICE;
  {
    StdoutCapture quiet;
    ASSERT_EQ(FlashEraseBlock(&nic.context(), &nic.adapter(), 1), 0u);
  }
  EXPECT_EQ(nic.Log().find("address = E81D"), std::string::npos);
}

}  // namespace KV_UNITY_ID
