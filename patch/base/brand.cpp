/*
 * Picks one of two sets of brand texts from the program's file name and stores it in the context.
 * SelectBrand strips the directory, cuts the name to fit, tests that stored name and then sets the
 * texts, so the flag and the texts agree.
 */
#include "patch/base/brand.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

const BrandTexts kStandardBrand{
    "Korvane",
    "     Korvane USB FE/GbE/2.5GbE Family Ethernet Controller              ",
    "  Copyright (C) 2019 Korvane Corporation. All rights reserved.         ",
    "..\\KvPGtoolUI.cfg",
};

const BrandTexts kPartnerBrand{
    "Pellard",
    "     Stormjay 2.5 Gigabit Family Ethernet Controller                   ",
    "  Copyright (C) 2019 Pellard Inc. All rights reserved.                 ",
    "..\\PellardPGtoolUI.cfg",
};

namespace {

constexpr std::string_view kPartnerWord = "PELLARD";

// Does `text` begin with `word`, compared case-insensitively?
bool StartsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) {
    return false;
  }
  for (size_t i = 0; i < word.size(); ++i) {
    // Only the text is converted, so the word must be given in upper case. The cast is needed
    // because toupper is undefined for negative char values.
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) {
      return false;
    }
  }
  return true;
}

// A path that ends in a separator gives an empty name, and one without any is returned whole.
const char* AfterLastSeparator(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c) {
    // Both separators: the name may come from either kind of system.
    if (*c == '\\' || *c == '/') {
      name = c + 1;
    }
  }
  return name;
}

}  // namespace

bool IsPartnerProgramName(const char* programName) {
  std::string_view name(programName);
  if (StartsWithNoCase(name, kPartnerWord)) {
    return true;
  }
  // substr throws when its start lies past the end, so shorter names leave here.
  if (name.size() < 2) {
    return false;
  }
  std::string_view fromThird = name.substr(2);
  // The second test looks for just "LLA" from the third character on: "ablla" matches, "abLL" is
  // too short.
  return StartsWithNoCase(fromThird, kPartnerWord) ||
         StartsWithNoCase(fromThird, kPartnerWord.substr(2, 3));
}

uint32_t SelectBrand(IoRequest* context, const char* programPath) {
  const char* name = AfterLastSeparator(programPath != nullptr ? programPath : "");
  // One place is kept for the terminator written below.
  size_t length = std::min(std::strlen(name), context->ProgramName.size() - 1);
  std::memcpy(context->ProgramName.data(), name, length);
  context->ProgramName[length] = '\0';

  context->PellardBrand = IsPartnerProgramName(context->ProgramName.data()) ? 1 : 0;
  const BrandTexts& brand = context->PellardBrand != 0 ? kPartnerBrand : kStandardBrand;
  context->BrandName = brand.BrandName;
  context->BannerProductLine = brand.BannerProductLine;
  context->NoticeLine = brand.NoticeLine;
  context->UiCfgPath = brand.UiCfgPath;
  return 0;
}
