/*
 * Maps option names to their handlers through one constant table and looks names up in it without
 * regard to letter case. The parser asks FindOption for the row of an entry and calls the row's
 * handler with the row itself, so one handler can serve many names and read its codes and flag
 * pointers from the row it is given. The first number after a handler is normally the command
 * code, but target, EEPROM type and adapter family rows use it for their own value; the second is
 * the flash code. Rows that need none of these keep the defaults of 0 and null.
 */
#include "patch/run/option_table.h"

#include <cctype>

#include "patch/base/command_codes.h"
#include "patch/run/option_handlers.h"

namespace {

using F = OptionFlags;

// clang-format off
constexpr OptionRow kOptionRows[] = {
    // Main commands.
    {"/h", OnCommand, CMD_HELP},
    {"/?", OnCommand, CMD_HELP},
    {"/s", OnCommand, CMD_LIST},
    {"/w", OnCommand, CMD_WRITE},
    {"/v", OnCommand, CMD_VIEW},
    {"/vMAC", OnCommand, CMD_VIEW_MAC},
    {"/d", OnCommand, CMD_DUMP_MAP},
    {"/l", OnCommand, CMD_LOAD_MAP},
    {"/efcpeep", OnCommand, CMD_COMPARE_EFUSE_EEPROM},
    {"/mapmac", OnCommand, CMD_NODE_ID, 0, &F::MacFromMap},
    {"/fmac", OnCommand, CMD_NODE_ID, 0, &F::MacFromText},
    {"/rec", OnCommand, CMD_RECOVERY, 0, &F::Recovery},
    {"/compat", OnCommand, CMD_COMPAT},
    {"/idnt", OnCommand, CMD_IDENTIFY},
    {"/rst", OnCommand, CMD_SW_RESET},
    {"/rest", OnCommand, CMD_DISABLE_ENABLE},
    {"/hardrst", OnCommand, CMD_HARD_RESET},
    {"/kvndbg", OnCommand, CMD_KVN_DEBUG},
    {"/icinfo", OnIcInfo, CMD_DUMP},
    {"/effreep", OnEfuseFromEeprom, CMD_WRITE},
    {"/eepfref", OnEepromFromEfuse, CMD_WRITE},
    {"/rreg", OnReadReg, CMD_READ_REG},
    {"/wreg", OnWriteReg, CMD_WRITE_REG},
    {"/rregphy", OnReadPhy, CMD_READ_PHY},
    {"/wregphy", OnWritePhy, CMD_WRITE_PHY},
    {"/c", OnContentByte, CMD_CONTENT_BYTE},
    {"/wpla", OnWriteBytes, CMD_WRITE_PLA},
    {"/wusb", OnWriteBytes, CMD_WRITE_USB},
    {"/wgphy", OnWriteGphy, CMD_WRITE_GPHY},
    {"/wuphy", OnWriteUphy, CMD_WRITE_UPHY},
    {"/wswdef", OnWriteSwDef, CMD_WRITE_SWDEF},
    {"/wdshocp", OnWriteDashOcp, CMD_WRITE_DASH_OCP},
    {"/mkiso", OnMakeIso, CMD_MAKE_ISO},
    {"/cpcfg", OnCompareCfg, CMD_COMPARE_CFG},
    {"/clrpara", OnClearPara, CMD_CLEAR_PARA},
    {"/bcddev", OnBcdDevice, CMD_BCD_DEVICE},
    // Both the main command and the flash sub-command.
    {"/r", OnBothCommands, CMD_READ, CMD_READ},
    {"/b", OnBothCommands, CMD_DUMP_BIN, CMD_DUMP_BIN},
    {"/erase", OnFlashAndCommand, CMD_ERASE, CMD_ERASE},
    {"/eraseall", OnEraseAll, CMD_ERASE, CMD_ERASE},
    {"/dump", OnFlashAndCommand, CMD_DUMP, CMD_FLASH_DUMP},
    {"/de", OnFlashAndCommand, CMD_DUMP, CMD_FLASH_DUMP},
    {"/barmac", OnNodeId, CMD_NODE_ID, CMD_NODE_ID},
    {"/nodeid", OnNodeId, CMD_NODE_ID, CMD_NODE_ID},
    {"/vidpid", OnVidPid, CMD_VID_PID, CMD_VID_PID},
    {"/prodstr", OnProductString, CMD_PRODUCT_STRING, CMD_PRODUCT_STRING},
    // Flash sub-commands.
    {"/wr", OnFlashFile, 0, CMD_FLASH_WRITE},
    {"/verify", OnFlashFile, 0, CMD_FLASH_VERIFY},
    {"/rd", OnFlashSector, 0, CMD_FLASH_READ_SECTOR},
    {"/er", OnFlashSector, 0, CMD_FLASH_ERASE_SECTOR},
    {"/rdb", OnFlashBlock, 0, CMD_FLASH_READ_BLOCK},
    {"/erb", OnFlashBlock, 0, CMD_FLASH_ERASE_BLOCK},
    {"/wrs", OnFlashSectorFile, 0, CMD_FLASH_WRITE_SECTOR},
    {"/wrb", OnFlashBlockFile, 0, CMD_FLASH_WRITE_BLOCK},
    {"/info", OnFlashCommand, 0, CMD_FLASH_INFO},
    {"/fhsize", OnFlashSize},
    // Targets, selection and EEPROM type.
    {"/efuse", OnTarget, PG_TARGET_EFUSE},
    {"/eeprom", OnTarget, PG_TARGET_EEPROM},
    {"/flash", OnTarget, PG_TARGET_FLASH},
    {"/#", OnSelectNic},
    {"/all", OnFlag, 0, 0, &F::All},
    {"/nic3320", OnNicFilter, 2},
    {"/nic3330", OnNicFilter, 4},
    {"/eepsize", OnEepromSize},
    {"/93c46", OnEepromType, EEPROM_93C46},
    {"/93c56", OnEepromType, EEPROM_93C56},
    {"/93c66", OnEepromType, EEPROM_93C66},
    {"/twsi", OnEepromType, EEPROM_TWSI},
    // Run settings.
    {"/log", OnLog},
    {"/dbgmsg", OnDbgMsg},
    {"/lancfg", OnLanCfg},
    {"/sptool", OnFlag, 0, 0, &F::Sptool},
    {"/legacywf", OnLegacyWaveform},
    {"/swwf", OnSwWaveform},
    {"/pool", OnPool},
    // Flags.
    {"/cfgnchg", OnFlag, 0, 0, &F::CfgUnchanged},
    {"/manchg", OnFlag, 0, 0, &F::MacUnchanged},
    {"/nicmac", OnFlag, 0, 0, &F::MacFromNic},
    {"/cfgname", OnFlag, 0, 0, &F::ShowCfgName},
    {"/cfgsnchg", OnFlag, 0, 0, &F::CfgSerialIncrease},
    {"/wrsn", OnFlag, 0, 0, &F::ForceSerialWrite},
    {"/mgmtmac", OnFlag, 0, 0, &F::MacFromNodeIdFile},
    {"/macassn", OnFlag, 0, 0, &F::MacAssign},
    {"/nchkac", OnFlag, 0, 0, &F::NoCheckAc},
    {"/nchkct", OnFlag, 0, 0, &F::NoCheckContent},
    {"/nchkcs", OnFlag, 0, 0, &F::NoCheckStringLen},
    {"/nchkver", OnFlag, 0, 0, &F::NoCheckVersion},
    {"/swrc", OnFlag, 0, 0, &F::SwReconnect},
    {"/hdrst", OnFlag, 0, 0, &F::HardResetAfter},
    {"/testmode", OnFlag, 0, 0, &F::TestMode},
    {"/newchip", OnFlag, 0, 0, &F::TestMode, &F::NewChip},
    {"/swinfo", OnFlag, 0, 0, &F::ShowRecordKinds},
    {"/dbginfo", OnFlag, 0, 0, &F::ShowErrorStatus},
    {"/rdicver", OnFlag, 0, 0, &F::ShowIcVersion},
    {"/shincfg", OnFlag, 0, 0, &F::ShowInternalCfg},
    {"/intrbl", OnFlag, 0, 0, &F::InternalBlocks},
    {"/npacode", OnFlag, 0, 0, &F::NoPatchCode},
    {"/noburst", OnFlag, 0, 0, &F::NoBurst},
    {"/noefpat", OnFlag, 0, 0, &F::NoEfusePatch},
    {"/pacdrom", OnFlag, 0, 0, &F::Pacdrom},
    {"/aplitn", OnFlag, 0, 0, &F::Aplitn},
    {"/du2sphy", OnFlag, 0, 0, &F::Du2sphy},
    {"/u2undev", OnFlag, 0, 0, &F::U2undev},
    {"/gptlow", OnFlag, 0, 0, &F::GptLow},
    {"/usbif", OnFlag, 0, 0, &F::UsbIf, &F::Na},
    {"/na", OnFlag, 0, 0, &F::Na},
    {"/clrif", OnFlag, 0, 0, &F::ClrIf},
    {"/iftypec", OnFlag, 0, 0, &F::IfTypeC},
    {"/wreepfss", OnFlag, 0, 0, &F::WrEepFss},
    {"/wreffss", OnFlag, 0, 0, &F::WrEfFss},
    {"/wreffhs", OnFlag, 0, 0, &F::WrEfFhs},
};
// clang-format on

// ASCII letters only: option names never depend on the user's locale.
bool EqualsNoCase(const char* a, const char* b) {
  // Stops at the end of the shorter string, so neither pointer runs past its terminator.
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    // The cast keeps bytes above 0x7F non-negative. tolower is undefined for negative values other
    // than EOF, and a UTF-8 byte such as 0xC3 would be negative where char is signed.
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // True only when both strings ended together. For "/w" against "/wr" the loop leaves the
  // terminator facing 'r', which gives false, so a prefix does not pass for a longer name.
  return *a == *b;
}

}  // namespace

// Returns a view of the static array, not a copy, so the span and pointers to its rows stay valid
// for the whole run.
std::span<const OptionRow> OptionTable() {
  return kOptionRows;
}

// Tries the rows in table order and returns the first match. Names are compared whole, so "/r" and
// "/rreg" can stand in either order; two names differing only in letter case would clash, and the
// later row would be out of reach.
const OptionRow* FindOption(const char* entry) {
  for (const OptionRow& row : kOptionRows) {
    if (EqualsNoCase(entry, row.name)) {
      // Points into the constant table: the caller does not own the row and can pass it straight
      // on to the handler.
      return &row;
    }
  }
  // The slash is part of the name, so "w" ends here just as "/wx" and the empty entry do.
  // ParseArguments turns the null into E_PG_COMMAND_UNKNOWN.
  return nullptr;
}
