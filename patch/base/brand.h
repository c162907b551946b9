// The two brandings of the tool, chosen from the program's own file name: the standard
// brand and the partner edition. The brand decides the banner texts, the brand name in
// messages and the path of the UI configuration file.
#ifndef PATCH_BASE_BRAND_H
#define PATCH_BASE_BRAND_H

#include <cstdint>

#include "patch/base/io_request.h"

struct BrandTexts {
  const char* BrandName;
  const char* BannerProductLine;  // 71 characters
  const char* NoticeLine;         // 71 characters
  const char* UiCfgPath;
};

inline constexpr uint32_t kBannerLineChars = 71;

extern const BrandTexts kStandardBrand;
extern const BrandTexts kPartnerBrand;

// True when `programName` names the partner edition.
bool IsPartnerProgramName(const char* programName);

// Sets ProgramName (the part of `programPath` after its last directory separator, cut to
// 259 characters), PellardBrand, the brand texts and UiCfgPath. Always 0.
uint32_t SelectBrand(IoRequest* context, const char* programPath);

#endif  // PATCH_BASE_BRAND_H
