/*
 * Turns a result code into the line shown to the user or written to the log. One constant table
 * holds the texts; PgResultText searches it and hands back the stored text, and FormatPgResult
 * builds on that to fill a caller's buffer, putting a brand name into the texts that have a place
 * for one. Both report an unknown code to the caller, by null or by false, and print nothing
 * themselves.
 */
#include "patch/base/result_codes.h"

#include <array>
#include <cstdio>

namespace {

// One code with its texts. The pointers refer to string literals, so they stay valid for the whole
// run and nobody frees them.
struct ResultTextRow {
  uint32_t code;
  // Ends with its own line end, so a caller adds none. It may hold a %s for the brand name, but
  // only in rows whose code FormatPgResult treats as a format.
  const char* console;
  const char* log;  // null: same as the console text
};

// The count is part of the type. Adding a row without raising it does not compile, while a count
// that is too high leaves zeroed rows at the end, whose null text reads as an unknown code. The
// order matters only if a code appears twice, since the search stops at the first match.
constexpr std::array<ResultTextRow, 88> kResultTexts{{
    {PG_SUCCESS, "Windows PG Success\n", nullptr},
    {E_PG_ACTION_CONFLICT, "Error (E_PG_ACTION_CONFLICT): Input arguments conflict\n", nullptr},
    {E_PG_INPUT_ARGS_ERROR, "Error (E_PG_INPUT_ARGS_ERROR): Input arguments error\n", nullptr},
    {E_PG_COMMAND_INVALID, "Error (E_PG_COMMAND_INVALID): Input arguments invalid\n", nullptr},
    {E_PG_COMMAND_UNKNOWN, "Error (E_PG_COMMAND_UNKNOWN): Input arguments unknown\n", nullptr},
    {E_PG_COMMAND_OTHER, "Error (E_PG_COMMAND_OTHER): Used for other command\n", nullptr},
    {E_PG_FORMAT_MISMATCH, "Error (E_PG_FORMAT_MISMATCH): Efuse/EEPROM content format mismatch\n",
     nullptr},
    {E_PG_FILE_OPEN_ERROR, "Error (E_PG_FILE_OPEN_ERROR): Open file error\n", nullptr},
    {E_PG_FILE_NOT_FOUND, "Error (E_PG_FILE_NOT_FOUND): File not found\n", nullptr},
    {E_PG_OUT_OF_MEMORY, "Error (E_PG_OUT_OF_MEMORY): Out of memory\n", nullptr},
    {E_PG_USER_ABORT, "Error (E_PG_USER_ABORT): User abort\n", nullptr},
    {E_PG_OS_NOT_SUPPORT, "Error (E_PG_OS_NOT_SUPPORT): OS not support\n", nullptr},
    {E_PG_CHIP_NOT_TESTED, "Error (E_PG_CHIP_NOT_TESTED): Chip need pass CP/FT test\n", nullptr},
    {E_PG_CHECK_AC_POWER, "Error (E_PG_CHECK_AC_POWER): Check AC power used\n", nullptr},
    {E_PG_CHECK_CFG_FILE, "Error (E_PG_CHECK_CFG_FILE): Check config file fail\n", nullptr},
    {E_PG_CONFIG_VERSION_MISMATCH,
     "Error (E_PG_CONFIG_VERSION_MISMATCH): Config file version mismatch\n", nullptr},
    {E_PG_DEBUG_MODE, "Error (E_PG_DEBUG_MODE): Used for debug only\n", nullptr},
    {E_PG_NOT_SUPPORT_MODE, "Error (E_PG_NOT_SUPPORT_MODE): Not support PG mode\n", nullptr},
    {E_PG_NIC_NOT_EXIST, "Error (E_PG_NIC_NOT_EXIST): %s NIC not exist\n", nullptr},
    {E_PG_NOT_SUPPORT_NIC, "Error (E_PG_NOT_SUPPORT_NIC): NIC Adapter not support\n", nullptr},
    {E_PG_OBTAIN_NIC_INFO_ERROR, "Error (E_PG_OBTAIN_NIC_INFO_ERROR): Can't obtain adapter info\n",
     nullptr},
    {E_PG_GET_IODEVICE_FAIL, "Error (E_PG_GET_IODEVICE_FAIL): Get IO Device Fail\n", nullptr},
    {E_PG_API_OPEN_ERROR, "Error (E_PG_API_OPEN_ERROR): API Open fail\n", nullptr},
    {E_PG_API_CLOSE_ERROR, "Error (E_PG_API_CLOSE_ERROR): API Close fail\n", nullptr},
    {E_PG_API_ENABLE_DIAG, "Error (E_PG_API_ENABLE_DIAG): Enable API Diag fail\n", nullptr},
    {E_PG_API_BCDDEVICE, "Error (E_PG_API_BCDDEVICE): Read bcdDevice fail\n", nullptr},
    {E_PG_API_DRIVERVER, "Error (E_PG_API_DRIVERVER): Read driver version fail\n", nullptr},
    {E_PG_CHECK_DRIVER_INST, "Error (E_PG_CHECK_DRIVER_INST): %s NIC driver does not exist\n",
     nullptr},
    {E_PG_REGISTRY_ERROR, "Error (E_PG_REGISTRY_ERROR): Registry setting error\n", nullptr},
    {E_PG_API_DISABLE_DIAG, "Error (E_PG_API_DISABLE_DIAG): Disable API Diag fail\n", nullptr},
    {E_PG_FLASH_CONFIG_ERROR, "Error (E_PG_FLASH_CONFIG_ERROR): Flash config error\n", nullptr},
    {E_PG_FLASH_READ_FAIL, "Error (E_PG_FLASH_READ_FAIL): Read Flash fail\n", nullptr},
    {E_PG_FLASH_PROGRAM_FAILED, "Error (E_PG_FLASH_PROGRAM_FAILED): Programming Flash fail\n",
     nullptr},
    {E_PG_FLASH_NOT_SUPPORT, "Error (E_PG_FLASH_NOT_SUPPORT): Flash not support\n", nullptr},
    {E_PG_FLASH_RETRY_EXCEED, "Error (E_PG_FLASH_RETRY_EXCEED): Flash write fail retry exceed\n",
     nullptr},
    {E_PG_FLASH_EFUSE_VERSION_UNKNOWN,
     "Error (E_PG_FLASH_EFUSE_VERSION_UNKNOWN): Version unknown\n", nullptr},
    {E_PG_FLASH_SIZE_MISMATCH, "Error (E_PG_FLASH_SIZE_MISMATCH): Flash size mismatch\n", nullptr},
    {E_PG_FLASH_RWSIZE_MISMATCH,
     "Error (E_PG_FLASH_RWSIZE_MISMATCH): Flash Read/Write size mismatch\n", nullptr},
    {E_PG_FLASH_VERIFY_ERROR, "Error (E_PG_FLASH_VERIFY_ERROR): Verify Flash fail\n", nullptr},
    {E_PG_FLASH_UPDATE_FAIL, "Error (E_PG_FLASH_UPDATE_FAIL): Update Flash fail\n", nullptr},
    {E_PG_FLASH_ERASE_FAIL, "Error (E_PG_FLASH_ERASE_FAIL): Erase Flash fail\n", nullptr},
    {E_PG_FLASH_GEN_ISO_ERROR,
     "Error (E_PG_FLASH_GEN_ISO_ERROR): Generate Iso file from installer fail\n", nullptr},
    {E_PG_EFUSE_CONFIG, "Error (E_PG_EFUSE_CONFIG): Efuse config fail\n", nullptr},
    {E_PG_EFUSE_UNKNOWN_KEYWORD, "Error (E_PG_EFUSE_UNKNOWN_KEYWORD): Efuse unknown keyword\n",
     nullptr},
    {E_PG_EFUSE_READ_FAIL, "Error (E_PG_EFUSE_READ_FAIL): Efuse read fail\n", nullptr},
    {E_PG_EFUSE_WRITE, "Error (E_PG_EFUSE_WRITE): Efuse write fail\n", nullptr},
    {E_PG_EFUSE_FULL, "Error (E_PG_EFUSE_FULL): Efuse is full\n", nullptr},
    {E_PG_EFUSE_NODEID, "Error (E_PG_EFUSE_NODEID): Efuse write NODEID fail\n", nullptr},
    {E_PG_EFUSE_VIDPID, "Error (E_PG_EFUSE_VIDPID): Efuse write VID/PID fail\n", nullptr},
    {E_PG_EFUSE_NOT_SUPPORT, "Error (E_PG_EFUSE_NOT_SUPPORT): Efuse not support\n", nullptr},
    {E_PG_EFUSE_RETRY_EXCEED, "Error (E_PG_EFUSE_RETRY_EXCEED): Efuse write fail retry exceed\n",
     nullptr},
    {E_PG_EFUSE_COMPARE_FAIL, "Error (E_PG_EFUSE_COMPARE_FAIL): Efuse compare from CFG file fail\n",
     nullptr},
    {E_PG_EFUSE_CONTENT_ERROR, "Error (E_PG_EFUSE_CONTENT_ERROR): Efuse content invalid\n",
     nullptr},
    {E_PG_EFUSE_VERSION_NEWER,
     "Error (E_PG_EFUSE_VERSION_NEWER): Efuse version newer than this one\n", nullptr},
    {E_PG_EFUSE_ERASE_FAIL, "Error (E_PG_EFUSE_ERASE_FAIL): Efuse erase fail\n", nullptr},
    {E_PG_EFUSE_CLEAR_PARA, "Error (E_PG_EFUSE_CLEAR_PARA): Efuse clear parameter fail\n", nullptr},
    {E_PG_EFUSE_RECOVERY_ERROR, "Error (E_PG_EFUSE_RECOVERY_ERROR): Efuse recovery fail\n",
     nullptr},
    {E_PG_EFUSE_NOT_EMPTY, "Error (E_PG_EFUSE_NOT_EMPTY): Efuse not empty\n", nullptr},
    {E_PG_EFUSE_NOT_INITIAL, "Error (E_PG_EFUSE_NOT_INITIAL): Efuse not initial\n", nullptr},
    {E_PG_EFUSE_FATAL, "Error (E_PG_EFUSE_FATAL): Efuse fatal error\n", nullptr},
    {E_PG_EFUSE_LAN_CFG_ERROR, "Error (E_PG_EFUSE_LAN_CFG_ERROR): Efuse Lan config. error\n",
     nullptr},
    {E_PG_EFUSE_BCD_DEVICE, "Error (E_PG_EFUSE_BCD_DEVICE): Efuse write BCD_DEVICE fail\n",
     nullptr},
    {E_PG_EFUSE_LINK_CAPABILITY,
     "Error (E_PG_EFUSE_LINK_CAPABILITY): Efuse write BCD_DEVICE fail\n", nullptr},
    {E_PG_EFUSE_CAN_NOT_PG_FW, "Error (E_PG_EFUSE_CAN_NOT_PG_FW): Efuse can not PG firmware\n",
     nullptr},
    {E_PG_EFUSE_NOT_DW_ALIGN, "Error (E_PG_EFUSE_NOT_DW_ALIGN): Efuse not DWORD alignment\n",
     nullptr},
    {E_PG_EFUSE_CHANNEL_ACCESS, "Error (E_PG_EFUSE_CHANNEL_ACCESS): Efuse channel access\n",
     nullptr},
    {E_PG_EFUSE_CHK_PADDING, "Error (E_PG_EFUSE_CHK_PADDING): Efuse check padding data fail\n",
     nullptr},
    {E_PG_EEPROM_CONFIG, "Error (E_PG_EEPROM_CONFIG): EEPROM config fail\n", nullptr},
    {E_PG_EEPROM_UNKNOWN_KEYWORD, "Error (E_PG_EEPROM_UNKNOWN_KEYWORD): EEPROM unknown keyword\n",
     nullptr},
    {E_PG_EEPROM_READ_FAIL, "Error (E_PG_EEPROM_READ_FAIL): EEPROM read fail\n", nullptr},
    {E_PG_EEPROM_WRITE, "Error (E_PG_EEPROM_WRITE): EEPROM write fail\n", nullptr},
    {E_PG_EEPROM_FULL, "Error (E_PG_EEPROM_FULL): EEPROM is full\n", nullptr},
    {E_PG_EEPROM_NODEID, "Error (E_PG_EEPROM_NODEID): EEPROM write NODEID fail\n", nullptr},
    {E_PG_EEPROM_VIDPID, "Error (E_PG_EEPROM_VIDPID): EEPROM write VID/PID fail\n", nullptr},
    {E_PG_EEPROM_NOT_SUPPORT, "Error (E_PG_EEPROM_NOT_SUPPORT): EEPROM not support\n", nullptr},
    {E_PG_EEPROM_RETRY_EXCEED, "Error (E_PG_EEPROM_RETRY_EXCEED): EEPROM write fail retry exceed\n",
     nullptr},
    {E_PG_EEPROM_COMPARE_FAIL,
     "Error (E_PG_EEPROM_COMPARE_FAIL): EEPROM compare from CFG file fail\n", nullptr},
    {E_PG_EEPROM_CONTENT_ERROR, "Error (E_PG_EEPROM_CONTENT_ERROR): EEPROM content invalid\n",
     nullptr},
    {E_PG_EEPROM_VERSION_NEWER,
     "Error (E_PG_EEPROM_VERSION_NEWER): EEPROM version newer than this one\n", nullptr},
    {E_PG_EEPROM_ERASE_FAIL, "Error (E_PG_EEPROM_ERASE_FAIL): EEPROM erase fail\n", nullptr},
    {E_PG_EEPROM_CLEAR_PARA, "Error (E_PG_EEPROM_CLEAR_PARA): EEPROM clear parameter fail\n",
     nullptr},
    {E_PG_EEPROM_RECOVERY_ERROR, "Error (E_PG_EEPROM_RECOVERY_ERROR): EEPROM recovery fail\n",
     nullptr},
    {E_PG_EEPROM_LAN_CFG_ERROR, "Error (E_PG_EEPROM_LAN_CFG_ERROR): EEPROM Lan config. error\n",
     nullptr},
    {E_PG_UEFI_GET_CARDS_FAIL, "Error (E_PG_UEFI_GET_CARDS_FAIL): Get cards fail\n",
     "Error (E_PG_UEFI_GET_CARDS_FAIL): Read cards fail\n"},
    {E_PG_GUI_UNKNOWN_KEYWORD, "Error (E_PG_GUI_UNKNOWN_KEYWORD): GUI unknown keyword used\n",
     nullptr},
    {E_PG_POOL_UNAVAILABLE, "Error (E_PG_POOL_UNAVAILABLE): Node ID pool not available\n", nullptr},
    {E_PG_POOL_EXHAUSTED, "Error (E_PG_POOL_EXHAUSTED): Node ID pool has no free address\n",
     nullptr},
    {PG_FAILED, "Windows PG Failed\n", nullptr},
}};

}  // namespace

// Returns the stored text unformatted, so for E_PG_NIC_NOT_EXIST and E_PG_CHECK_DRIVER_INST it
// still contains a bare %s. A caller that wants a finished line uses FormatPgResult. The caller
// must not free or change the result.
const char* PgResultText(uint32_t code, bool forLog) {
  // A plain linear search: the table is small and needs no sorting by code, so rows can stay
  // grouped by subject.
  for (const ResultTextRow& row : kResultTexts) {
    if (row.code == code) {
      // The log text is used only when it is asked for and the row has one.
      // E_PG_UEFI_GET_CARDS_FAIL gives "Read cards fail" for the log and "Get cards fail" for the
      // console; PG_FAILED has a null log text and gives the same line for both.
      return forLog && row.log != nullptr ? row.log : row.console;
    }
  }
  // Null tells an unlisted code apart from every listed one, so a caller has to test for it before
  // printing.
  return nullptr;
}

// Writes at most size bytes, terminating zero included, and cuts a longer text. The return value
// tells whether a text was written, not whether it fitted: a cut line still returns true, and its
// line end is lost with the rest of the tail.
bool FormatPgResult(uint32_t code, bool forLog, const char* brandName, char* buffer, size_t size) {
  const char* text = PgResultText(code, forLog);
  // Both cases leave the buffer untouched, so after false the caller must not read it as a string.
  // A size of 0 has no room even for the terminating zero.
  if (text == nullptr || size == 0) {
    return false;
  }
  // These two codes are the ones whose table text contains a %s. The list and the table must
  // change together: a new text with a %s whose code is not named here would be printed with the
  // %s still in it.
  if (code == E_PG_NIC_NOT_EXIST || code == E_PG_CHECK_DRIVER_INST) {
    // Here the table text itself is the format and takes exactly one string. With the brand name
    // "ABC" the first code gives "Error (E_PG_NIC_NOT_EXIST): ABC NIC not exist". A null name is
    // replaced by an empty one, because passing null for %s is undefined.
    std::snprintf(buffer, size, text, brandName != nullptr ? brandName : "");
  } else {
    // The text is passed as an argument and not as the format, so a percent sign in it would come
    // out unchanged and no missing argument could be read.
    std::snprintf(buffer, size, "%s", text);
  }
  return true;
}
