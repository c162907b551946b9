/*
 * Runs the write, verify, sector and block commands on the flash of a test NIC and checks flash
 * bytes, result codes and console text. Both suites write an image file into a temporary
 * directory, identify the NIC, then set the unit mode and file name in the context the commands
 * work from. The expected layout is a 4096-byte header, whose bytes from 8 on stay 0xFF, followed
 * by the bytes of the file.
 */
#include "patch/flash/flash_image_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/flash_test_nic.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

struct UnitModeCase {
  const char* name;
  bool blockMode;
  size_t isoBytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const UnitModeCase& c, std::ostream* out) {
  *out << c.name;
}

class ImageWriteAndVerify : public ::testing::TestWithParam<UnitModeCase> {};

// Writing lays the image out in either unit mode; verify passes, and finds a byte changed in
// the image or programmed in the erased rest.
TEST_P(ImageWriteAndVerify, InBlockAndSectorMode) {
  const UnitModeCase& c = GetParam();
  TempDir dir;
  const std::string iso = (dir.Path() / "image.iso").string();
  const std::vector<uint8_t> bytes = Pattern(c.isoBytes, 17);
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // command opens it.
  std::ofstream(iso, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  FlashNic nic("chip=KVL3330vC");
  nic.Identify();
  IoRequest* context = &nic.context();
  context->Flash.FlashBlockUnit = c.blockMode ? 1 : 0;
  context->Flash.FlashFileName = iso.c_str();
  ASSERT_EQ(SPIFlashWrite(context, &nic.adapter()), 0u);
  EXPECT_EQ(nic.FlashBytes(4096, bytes.size()), bytes);
  EXPECT_EQ(nic.FlashBytes(8, 4088), std::vector<uint8_t>(4088, 0xFF));
  EXPECT_EQ(SPIFlashVerify(context, &nic.adapter()), 0u);

  // Inverting the last image byte makes sure it differs, whatever the pattern put there.
  nic.SetFlashBytes(4096 + bytes.size() - 1, {static_cast<uint8_t>(~bytes.back())});
  EXPECT_EQ(SPIFlashVerify(context, &nic.adapter()), E_PG_FLASH_VERIFY_ERROR);
  // Restores the image first, so the next failure can only come from the 0x7F placed right behind
  // it, where erased flash reads 0xFF.
  nic.SetFlashBytes(4096 + bytes.size() - 1, {bytes.back()});
  nic.SetFlashBytes(4096 + bytes.size(), {0x7F});
  EXPECT_EQ(SPIFlashVerify(context, &nic.adapter()), E_PG_FLASH_VERIFY_ERROR);
}

// 70300 file bytes and the header make 74396: one block, two sectors, two pages and 156 bytes.
// 8192 file bytes make exactly three sectors, with no partial unit.
INSTANTIATE_TEST_SUITE_P(Modes, ImageWriteAndVerify,
                         ::testing::Values(UnitModeCase{"BlockMode", true, 70000 + 300},
                                           UnitModeCase{"SectorMode", false, 70000 + 300},
                                           UnitModeCase{"SectorModeWholeSectors", false, 8192}),
                         [](const auto& info) { return info.param.name; });

struct RetryFormCase {
  const char* name;
  bool wrs;          // /wrs 18, else /wrb 1
  const char* form;  // how the retries name the failure
};

void PrintTo(const RetryFormCase& c, std::ostream* out) {
  *out << c.name;
}

class RetryForm : public ::testing::TestWithParam<RetryFormCase> {};

// The image ends 668 bytes into flash sector 18 (in block 1), which both commands write as pages;
// its first page never programs. In block units /wrs still reports its retries in the sector form;
// /wrb's page failures take the page form.
TEST_P(RetryForm, OfAPageFailingInBlockUnits) {
  const RetryFormCase& c = GetParam();
  TempDir dir;
  const std::string iso = (dir.Path() / "image.iso").string();
  const std::vector<uint8_t> bytes = Pattern(70000 + 300, 5);
  std::ofstream(iso, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  FlashNic nic("chip=KVL3330vC");
  nic.Identify();
  IoRequest* context = &nic.context();
  context->Flash.FlashBlockUnit = 1;
  context->Flash.FlashFileName = iso.c_str();
  context->DbgMsgLevel |= DBG_INFO;
  // Sector 18 starts at page 18 * 16 = 288, which is 120 in hexadecimal.
  nic.AddFault("flash-program,page=120,count=ever");
  uint32_t result = 0;
  std::string text;
  {
    StdoutCapture console;
    result = c.wrs ? SPIFlashWriteSector(context, &nic.adapter(), 18)
                   : SPIFlashWriteBlock(context, &nic.adapter(), 1);
    text = console.Text();
  }
  EXPECT_EQ(result, uint32_t{E_PG_FLASH_PROGRAM_FAILED});
  for (const char* line :
       {"retry 1-times start...\n", "retry 3-times start...\n", "retry times exceed\n"}) {
    EXPECT_NE(text.find(std::string("#0 PG Flash ") + c.form + line), std::string::npos)
        << line << "\n"
        << text;
  }
  // Neither form contains the other, since "Failed !!! " has other letters after "Fail", so this
  // search cannot hit the expected lines.
  const char* other = std::string(c.form) == "Fail!!! " ? "Failed !!! " : "Fail!!! ";
  EXPECT_EQ(text.find(std::string("#0 PG Flash ") + other), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Commands, RetryForm,
                         ::testing::Values(RetryFormCase{"WriteSector", true, "Failed !!! "},
                                           RetryFormCase{"WriteBlock", false, "Fail!!! "}),
                         [](const auto& info) { return info.param.name; });

}  // namespace KV_UNITY_ID
