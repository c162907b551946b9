// Result codes of every operation: 0 for success or one of these. The result line of each
// code is printed at the end of a job or run.
#ifndef PATCH_BASE_RESULT_CODES_H
#define PATCH_BASE_RESULT_CODES_H

#include <cstddef>
#include <cstdint>

enum PgResult : uint32_t {
  PG_SUCCESS = 0,
  E_PG_ACTION_CONFLICT = 1,
  E_PG_INPUT_ARGS_ERROR = 2,
  E_PG_COMMAND_INVALID = 3,
  E_PG_COMMAND_UNKNOWN = 4,
  E_PG_COMMAND_OTHER = 5,
  E_PG_FORMAT_MISMATCH = 6,
  E_PG_FILE_OPEN_ERROR = 7,
  E_PG_FILE_NOT_FOUND = 8,
  E_PG_OUT_OF_MEMORY = 9,
  E_PG_USER_ABORT = 10,
  E_PG_OS_NOT_SUPPORT = 11,
  E_PG_CHIP_NOT_TESTED = 12,
  E_PG_CHECK_AC_POWER = 13,
  E_PG_CHECK_CFG_FILE = 14,
  E_PG_CONFIG_VERSION_MISMATCH = 15,
  E_PG_DEBUG_MODE = 16,
  E_PG_NOT_SUPPORT_MODE = 17,
  E_PG_NIC_NOT_EXIST = 18,
  E_PG_NOT_SUPPORT_NIC = 19,
  E_PG_OBTAIN_NIC_INFO_ERROR = 20,
  E_PG_GET_IODEVICE_FAIL = 21,
  E_PG_API_OPEN_ERROR = 22,
  E_PG_API_CLOSE_ERROR = 23,
  E_PG_API_ENABLE_DIAG = 24,
  E_PG_API_BCDDEVICE = 25,
  E_PG_API_DRIVERVER = 26,
  E_PG_CHECK_DRIVER_INST = 27,
  E_PG_REGISTRY_ERROR = 28,
  E_PG_API_DISABLE_DIAG = 31,
  E_PG_FLASH_CONFIG_ERROR = 32,
  E_PG_FLASH_READ_FAIL = 33,
  E_PG_FLASH_PROGRAM_FAILED = 34,
  E_PG_FLASH_NOT_SUPPORT = 35,
  E_PG_FLASH_RETRY_EXCEED = 36,
  E_PG_FLASH_EFUSE_VERSION_UNKNOWN = 37,
  E_PG_FLASH_SIZE_MISMATCH = 38,
  E_PG_FLASH_RWSIZE_MISMATCH = 39,
  E_PG_FLASH_VERIFY_ERROR = 40,
  E_PG_FLASH_UPDATE_FAIL = 41,
  E_PG_FLASH_ERASE_FAIL = 42,
  E_PG_FLASH_GEN_ISO_ERROR = 43,
  E_PG_EFUSE_CONFIG = 64,
  E_PG_EFUSE_UNKNOWN_KEYWORD = 65,
  E_PG_EFUSE_READ_FAIL = 66,
  E_PG_EFUSE_WRITE = 67,
  E_PG_EFUSE_FULL = 68,
  E_PG_EFUSE_NODEID = 69,
  E_PG_EFUSE_VIDPID = 70,
  E_PG_EFUSE_NOT_SUPPORT = 71,
  E_PG_EFUSE_RETRY_EXCEED = 72,
  E_PG_EFUSE_COMPARE_FAIL = 73,
  E_PG_EFUSE_CONTENT_ERROR = 74,
  E_PG_EFUSE_VERSION_NEWER = 75,
  E_PG_EFUSE_ERASE_FAIL = 76,
  E_PG_EFUSE_CLEAR_PARA = 77,
  E_PG_EFUSE_RECOVERY_ERROR = 78,
  E_PG_EFUSE_NOT_EMPTY = 79,
  E_PG_EFUSE_NOT_INITIAL = 80,
  E_PG_EFUSE_FATAL = 81,
  E_PG_EFUSE_LAN_CFG_ERROR = 82,
  E_PG_EFUSE_BCD_DEVICE = 83,
  E_PG_EFUSE_LINK_CAPABILITY = 84,
  E_PG_EFUSE_CAN_NOT_PG_FW = 85,
  E_PG_EFUSE_NOT_DW_ALIGN = 86,
  E_PG_EFUSE_CHANNEL_ACCESS = 87,
  E_PG_EFUSE_CHK_PADDING = 88,
  E_PG_EEPROM_CONFIG = 96,
  E_PG_EEPROM_UNKNOWN_KEYWORD = 97,
  E_PG_EEPROM_READ_FAIL = 98,
  E_PG_EEPROM_WRITE = 99,
  E_PG_EEPROM_FULL = 100,
  E_PG_EEPROM_NODEID = 101,
  E_PG_EEPROM_VIDPID = 102,
  E_PG_EEPROM_NOT_SUPPORT = 103,
  E_PG_EEPROM_RETRY_EXCEED = 104,
  E_PG_EEPROM_COMPARE_FAIL = 105,
  E_PG_EEPROM_CONTENT_ERROR = 106,
  E_PG_EEPROM_VERSION_NEWER = 107,
  E_PG_EEPROM_ERASE_FAIL = 108,
  E_PG_EEPROM_CLEAR_PARA = 109,
  E_PG_EEPROM_RECOVERY_ERROR = 110,
  E_PG_EEPROM_LAN_CFG_ERROR = 111,
  E_PG_UEFI_GET_CARDS_FAIL = 128,
  E_PG_GUI_UNKNOWN_KEYWORD = 144,
  // The shared node-ID pool: its database cannot be used (unreachable, no driver, no or
  // another schema), or the range has no free address left.
  E_PG_POOL_UNAVAILABLE = 192,
  E_PG_POOL_EXHAUSTED = 193,
  // A general failure; also what a writer returns when it refused without writing.
  PG_FAILED = 255,
};

// The console or log text of `code`, or null for codes that print nothing. Texts of
// E_PG_NIC_NOT_EXIST and E_PG_CHECK_DRIVER_INST hold one "%s" for the brand name.
const char* PgResultText(uint32_t code, bool forLog);

// Writes the result line of `code` into `buffer` (brand name inserted where the text asks
// for it). Returns false, writing nothing, for codes that print nothing.
bool FormatPgResult(uint32_t code, bool forLog, const char* brandName, char* buffer, size_t size);

#endif  // PATCH_BASE_RESULT_CODES_H
