// Codes of the main command (Command), the flash sub-command (FlashCommand) and the
// storage target bits (PgTarget) chosen by the options.
#ifndef PATCH_BASE_COMMAND_CODES_H
#define PATCH_BASE_COMMAND_CODES_H

#include <cstdint>

enum PgCommand : int32_t {
  CMD_NONE = 0,
  CMD_HELP = 1,                   // /h, /?
  CMD_READ_REG = 2,               // /rreg
  CMD_WRITE_REG = 3,              // /wreg
  CMD_READ_PHY = 4,               // /rregphy
  CMD_WRITE_PHY = 5,              // /wregphy
  CMD_READ = 6,                   // /r
  CMD_WRITE = 7,                  // /w, /effreep, /eepfref, and the default
  CMD_CONTENT_BYTE = 8,           // /c
  CMD_WRITE_PLA = 9,              // /wpla
  CMD_WRITE_USB = 10,             // /wusb
  CMD_WRITE_GPHY = 11,            // /wgphy
  CMD_WRITE_UPHY = 12,            // /wuphy
  CMD_WRITE_SWDEF = 13,           // /wswdef
  CMD_WRITE_DASH_OCP = 14,        // /wdshocp
  CMD_DUMP_MAP = 15,              // /d
  CMD_LOAD_MAP = 16,              // /l
  CMD_DUMP_BIN = 17,              // /b
  CMD_MAKE_ISO = 18,              // /mkiso
  CMD_FLASH_WRITE = 19,           // /wr
  CMD_FLASH_READ_SECTOR = 20,     // /rd
  CMD_FLASH_READ_BLOCK = 21,      // /rdb
  CMD_FLASH_WRITE_SECTOR = 22,    // /wrs
  CMD_FLASH_WRITE_BLOCK = 23,     // /wrb
  CMD_ERASE = 24,                 // /erase, /eraseall
  CMD_FLASH_ERASE_SECTOR = 25,    // /er
  CMD_FLASH_ERASE_BLOCK = 26,     // /erb
  CMD_FLASH_DUMP = 27,            // /dump, /de (flash sub-command)
  CMD_FLASH_VERIFY = 28,          // /verify
  CMD_FLASH_INFO = 29,            // /info
  CMD_DUMP = 30,                  // /dump, /de, /icinfo
  CMD_COMPARE_EFUSE_EEPROM = 31,  // /efcpeep
  CMD_NODE_ID = 32,               // /barmac, /nodeid, /mapmac, /fmac
  CMD_VID_PID = 33,               // /vidpid
  CMD_BCD_DEVICE = 34,            // /bcddev
  CMD_COMPARE_CFG = 35,           // /cpcfg
  CMD_VIEW = 36,                  // /v
  CMD_VIEW_MAC = 37,              // /vMAC
  CMD_RECOVERY = 38,              // /rec
  CMD_CLEAR_PARA = 39,            // /clrpara
  CMD_LIST = 40,                  // /s
  CMD_SW_RESET = 41,              // /rst
  CMD_DISABLE_ENABLE = 42,        // /rest
  CMD_IDENTIFY = 43,              // /idnt
  CMD_COMPAT = 44,                // /compat
  CMD_KVN_DEBUG = 45,             // /kvndbg
  CMD_HARD_RESET = 46,            // /hardrst
  CMD_PRODUCT_STRING = 47,        // /prodstr
};

enum PgTargetBit : uint32_t {
  PG_TARGET_EEPROM = 1,
  PG_TARGET_EFUSE = 2,
  PG_TARGET_FLASH = 4,
};

#endif  // PATCH_BASE_COMMAND_CODES_H
