/*
 * Captures standard output while the banner is printed and checks it for both brands. The first
 * test compares the whole text and makes sure the log stays empty; the second checks the width of
 * the framed lines. In both, the brand is selected before printing, since the banner takes its
 * texts from the context.
 */
#include "patch/base/banner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "patch/base/brand.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// As wide as the asterisk line of the banner: 71 characters of text and two border asterisks.
const std::string kStars(73, '*');

TEST(PrintBanner, StandardBrandOnTheConsoleOnly) {
  FILE* log = std::tmpfile();
  auto context = CreateIoRequest(log);
  SelectBrand(context.get(), "patch64");
  StdoutCapture console;
  PrintBanner(context.get());
  EXPECT_EQ(console.Text(),
            "\n" + kStars + "\n" +
                "*           EFUSE/EEPROM/FLASH Programming Utility for                  *\n"
                "*     Korvane USB FE/GbE/2.5GbE Family Ethernet Controller              *\n"
                "*   Version : v2.0.10.4\t\t\t\t\t\t\t*\n"
                "*  Copyright (C) 2019 Korvane Corporation. All rights reserved.         *\n" +
                kStars + "\n");
  // The context was created with this log, so position 0 shows that the banner bypassed it.
  EXPECT_EQ(std::ftell(log), 0);
  std::fclose(log);
}

TEST(PrintBanner, PartnerBrandLinesKeepTheFrame) {
  auto context = CreateIoRequest(nullptr);
  SelectBrand(context.get(), "Pellard64");
  context->DbgMsgLevel = 0x01;  // shown under any non-zero mask
  StdoutCapture console;
  PrintBanner(context.get());
  std::istringstream lines(console.Text());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  int framed = 0;
  while (std::getline(lines, line)) {
    // The version line is padded with tabs, so its character count says nothing about its width.
    if (line.find('\t') == std::string::npos) {
      EXPECT_EQ(line.size(), 73u) << line;
      ++framed;
    }
  }
  // Two asterisk lines, the title, the product line and the notice.
  EXPECT_EQ(framed, 5);
  EXPECT_NE(console.Text().find("Stormjay 2.5 Gigabit Family Ethernet Controller"),
            std::string::npos);
}

}  // namespace KV_UNITY_ID
