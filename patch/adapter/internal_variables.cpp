/*
 * Prints a fixed list of profile values from the job context to the console and the log. The
 * hexadecimal values come from a table of formats and readers walked in order, followed by three
 * decimal sizes and the tool's own version numbers. The context is only read, so the listing shows
 * the values as they are at the call, and the chip profile has to be set up before it.
 */
#include "patch/adapter/internal_variables.h"

#include "patch/base/debug_levels.h"
#include "patch/base/print.h"
#include "patch/base/tool_version.h"

namespace {

// Asked for explicitly, so shown under any message level.
constexpr uint32_t kLevel = DBG_ALWAYS;

// One line of the listing. The reader widens its field to uint32_t, so the argument fits %X
// whatever the field's own width.
struct HexLine {
  const char* format;
  uint32_t (*value)(const IoRequest& context);
};

// The order of the rows is the order of the output, which the test compares as one text.
constexpr HexLine kHexLines[] = {
    {"HwSuppOtpVer = %X \n", [](const IoRequest& c) -> uint32_t { return c.HwSuppOtpVer; }},
    {"HwSuppZeroInvalidCmd = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.HwSuppZeroInvalidCmd; }},
    {"HwSuppLanCfgMask = %X \n", [](const IoRequest& c) -> uint32_t { return c.HwSuppLanCfgMask; }},
    {"HwSuppLanCfgVer = %X \n", [](const IoRequest& c) -> uint32_t { return c.HwSuppLanCfgVer; }},
    {"HwSuppInternalEfuseVer = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.Efuse.HwSuppInternalEfuseVer; }},
    {"EfuseSkipByte = %X \n", [](const IoRequest& c) -> uint32_t { return c.Efuse.EfuseSkipByte; }},
    {"EfuseHideByte = %X \n", [](const IoRequest& c) -> uint32_t { return c.Efuse.EfuseHideByte; }},
    {"EfuseBlock1StartPos = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.Efuse.EfuseBlock1StartPos; }},
    {"InternalEfuseSkipByte = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.Efuse.InternalEfuseSkipByte; }},
    {"InternalEfuseSkipLastOfByte = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.Efuse.InternalEfuseSkipLastOfByte; }},
    {"HwSuppInternalEepromVer = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.Eeprom.HwSuppInternalEepromVer; }},
    {"EepromSkipByte = %X \n",
     [](const IoRequest& c) -> uint32_t { return c.Eeprom.EepromSkipByte; }},
};

}  // namespace

void DumpInternalVariables(const IoRequest* context) {
  Report(context, kLevel, 0, "Dump Tool Internal Variables \n");
  for (const HexLine& line : kHexLines) {
    Report(context, kLevel, 0, line.format, line.value(*context));
  }
  // The sizes are decimal, unlike the table above: 4096 appears as 4096, not as 1000.
  Report(context, kLevel, 0, "MaxRegSizeRW = %d \n", context->MaxRegSizeRW);
  Report(context, kLevel, 0, "MaxFlashRdSize = %d \n", context->Flash.MaxFlashRdSize);
  Report(context, kLevel, 0, "MaxFlashWrSize = %d \n", context->Flash.MaxFlashWrSize);
  // Console and log get separate calls because their texts differ: the log has a tab before the
  // equals sign. %4.4d pads to four digits, so 7 would appear as 0007.
  DbgPrint(context, kLevel, "PG tool CFG verion  = %4.4d\n", kPgCfgVersion);
  LogPrint(context, kLevel, context->LogFile, "PG tool CFG verion\t= %4.4d\n", kPgCfgVersion);
  Report(context, kLevel, 0, "PG Tool PG verion  = %d.%d\n", kPgVersionMajor, kPgVersionMinor);
  Report(context, kLevel, 0, "\n");
}
