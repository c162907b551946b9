/*
 * Runs SelectBrand over program paths and checks the stored name, the flag and the chosen texts,
 * then the cut of an overlong name and the layout of the brand texts themselves. Each path gets a
 * fresh context, so no result can be left over from the case before.
 */
#include "patch/base/brand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace KV_UNITY_ID {

TEST(SelectBrand, ProgramNameDecidesTheBrand) {
  struct Case {
    std::string path;
    std::string programName;
    bool partner;
  };
  // Covers both separators, mixed case, the word at the first or third character, and near misses:
  // "pelxard" fails because its third to fifth letters are "lxa". A path ending in a separator,
  // like an empty one, gives an empty name and the standard brand.
  const Case cases[] = {
      {"kvunicpg", "kvunicpg", false},
      {"/opt/korvane/x64/patch64", "patch64", false},
      {"C:\\Tools\\x64\\Pellard64.exe", "Pellard64.exe", true},
      {"./pellard64", "pellard64", true},
      {"PELLARD", "PELLARD", true},
      {"xxPeLLaRdTool", "xxPeLLaRdTool", true},  // the word from the third character on
      {"abLLAxyz", "abLLAxyz", true},            // third to fifth letters of the word
      {"ablla", "ablla", true},
      {"pellar", "pellar", true},  // still "lla" at the third letter
      {"pelxard", "pelxard", false},
      {"abLL", "abLL", false},
      {"pe", "pe", false},
      {"dir/", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    auto context = CreateIoRequest(nullptr);
    EXPECT_EQ(SelectBrand(context.get(), c.path.c_str()), 0u);
    EXPECT_EQ(std::string(context->ProgramName.data()), c.programName) << c.path;
    EXPECT_EQ(context->PellardBrand, c.partner ? 1u : 0u) << c.path;
    const BrandTexts& brand = c.partner ? kPartnerBrand : kStandardBrand;
    EXPECT_STREQ(context->BrandName, brand.BrandName) << c.path;
    // Compares pointers, not characters: the context must refer to the brand table's own strings.
    EXPECT_EQ(context->BannerProductLine, brand.BannerProductLine) << c.path;
    EXPECT_EQ(context->NoticeLine, brand.NoticeLine) << c.path;
    EXPECT_STREQ(context->UiCfgPath, brand.UiCfgPath) << c.path;
  }
}

TEST(SelectBrand, LongProgramNameIsCut) {
  // 400 characters are more than the name buffer holds, so the result must fill it up to the
  // terminator.
  std::string path = "/bin/" + std::string(400, 'p');
  auto context = CreateIoRequest(nullptr);
  SelectBrand(context.get(), path.c_str());
  EXPECT_EQ(std::strlen(context->ProgramName.data()), kProgramNameChars - 1);
}

TEST(BrandTexts, BannerLinesFillTheBannerWidth) {
  for (const BrandTexts* brand : {&kStandardBrand, &kPartnerBrand}) {
    // The banner adds one asterisk on each side, so a text of any other length would break the
    // frame's right edge.
    EXPECT_EQ(std::strlen(brand->BannerProductLine), kBannerLineChars) << brand->BrandName;
    EXPECT_EQ(std::strlen(brand->NoticeLine), kBannerLineChars) << brand->BrandName;
    // The indents are fixed as well, five spaces for the product and two for the notice.
    EXPECT_EQ(std::string(brand->BannerProductLine).find_first_not_of(' '), 5u);
    EXPECT_EQ(std::string(brand->NoticeLine).find_first_not_of(' '), 2u);
  }
  EXPECT_STREQ(kStandardBrand.UiCfgPath, "..\\KvPGtoolUI.cfg");
  EXPECT_STREQ(kPartnerBrand.UiCfgPath, "..\\PellardPGtoolUI.cfg");
}

}  // namespace KV_UNITY_ID
