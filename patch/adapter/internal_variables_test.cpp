/*
 * Sets up the profile of one 3360 chip, dumps it and compares the whole text on the console and in
 * the log, so a changed value, order or space in the listing fails the test.
 */
#include "patch/adapter/internal_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/profile_test_support.h"

namespace KV_UNITY_ID {

class InternalVariablesTest : public ProfileTest {};

TEST_F(InternalVariablesTest, ListsTheProfileOfA3360) {
  ASSERT_EQ(Setup(Chip(FAMILY_3360, 14, 27, 7)), 0u);
  // The setup has already written to the log; only what follows this length belongs to the dump.
  const size_t chipLineLength = Log().size();
  std::string console;
  {
    StdoutCapture capture;
    DumpInternalVariables(&Context());
    console = capture.Text();
  }
  // The part that console and log share. The CFG version line is added separately because its
  // spacing differs.
  const std::string common =
      "Dump Tool Internal Variables \n"
      "HwSuppOtpVer = 2 \n"
      "HwSuppZeroInvalidCmd = 1 \n"
      "HwSuppLanCfgMask = 5 \n"
      "HwSuppLanCfgVer = 3 \n"
      "HwSuppInternalEfuseVer = 2 \n"
      "EfuseSkipByte = 0 \n"
      "EfuseHideByte = 0 \n"
      "EfuseBlock1StartPos = 400 \n"
      "InternalEfuseSkipByte = 80 \n"
      "InternalEfuseSkipLastOfByte = 20 \n"
      "HwSuppInternalEepromVer = 0 \n"
      "EepromSkipByte = 8 \n"
      "MaxRegSizeRW = 4096 \n"
      "MaxFlashRdSize = 512 \n"
      "MaxFlashWrSize = 8192 \n";
  EXPECT_EQ(console, common + "PG tool CFG verion  = 1019\nPG Tool PG verion  = 2.10\n\n");
  EXPECT_EQ(Log().substr(chipLineLength),
            common + "PG tool CFG verion\t= 1019\nPG Tool PG verion  = 2.10\n\n");
}

}  // namespace KV_UNITY_ID
