/*
 * Prints the start banner: a blank line, then four text lines between two lines of asterisks. The
 * product and notice lines come from the context, where SelectBrand puts them.
 */
#include "patch/base/banner.h"

#include "patch/base/print.h"

namespace {

constexpr const char* kAsteriskLine =
    "*************************************************************************\n";

}  // namespace

void PrintBanner(const IoRequest* context) {
  DbgPrint(context, DBG_ALWAYS, "\n");
  DbgPrint(context, DBG_ALWAYS, "%s", kAsteriskLine);
  DbgPrint(context, DBG_ALWAYS,
           "*           EFUSE/EEPROM/FLASH Programming Utility for                  *\n");
  // The text must be 71 characters wide, so that the two asterisks bring it to the frame's 73.
  DbgPrint(context, DBG_ALWAYS, "*%s*\n", context->BannerProductLine);
  DbgPrint(context, DBG_ALWAYS, "*   Version : v%s\t\t\t\t\t\t\t*\n", kProgramVersion);
  DbgPrint(context, DBG_ALWAYS, "*%s*\n", context->NoticeLine);
  DbgPrint(context, DBG_ALWAYS, "%s", kAsteriskLine);
}
