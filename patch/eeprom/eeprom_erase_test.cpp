/*
 * Checks which bytes EepromEraseAll sets to 0xFF, which flag it raises and where it stops on a
 * failure. A simulated part is filled with a known value, erased between enabling and disabling
 * configuration access, and its whole image is compared afterwards. The captured output and the
 * log show that no progress line leaks out when the console is no terminal.
 */
#include "patch/eeprom/eeprom_erase.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_registers.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// /erase keeps the tail (error status and write counter) and raises ERASED unless it is the
// erase step of /w; /eraseall clears every byte.
TEST(EepromEraseAll, ErasesUpToTheLimitByteOrEverything) {
  struct Case {
    const char* name;
    const char* part;
    int32_t type;
    uint32_t size;
    bool eraseAll;
    int32_t command;
    uint32_t erased;  // bytes 0 .. erased - 1 become 0xFF, the rest stay
    uint32_t ioErr;
  };
  // The partial sizes are odd, so they also cover the half word at the end: 123 bytes are 61 whole
  // words plus byte 122, whose neighbour 123 shares its word and must survive. Likewise 251 ends
  // at byte 250 and 507 at byte 506.
  const Case cases[] = {
      {"/erase on a 93C46", "93c46", EEPROM_93C46, 128, false, CMD_ERASE, 123,
       EEPROM_IO_ERR_ERASED},
      {"/eraseall on a 93C46", "93c46", EEPROM_93C46, 128, true, CMD_ERASE, 128, 0},
      {"erase step of /w", "93c56", EEPROM_93C56, 256, false, CMD_WRITE, 251, 0},
      {"/erase on a 93C66", "93c66", EEPROM_93C66, 512, false, CMD_ERASE, 507,
       EEPROM_IO_ERR_ERASED},
  };
  for (const Case& c : cases) {
    EepromNic nic(std::string("chip=KVL3330vA,eeprom=") + c.part);
    nic.UseType(c.type, c.size);
    nic.context()->Eeprom.EraseAll = c.eraseAll ? 1 : 0;
    nic.context()->Command = c.command;
    // 0x5A differs from the erased value, so a byte that was skipped and one that was erased
    // cannot be confused.
    std::vector<uint8_t> content(c.size, 0x5A);
    nic.SetImage(content);
    std::string console;
    uint32_t result = 0;
    {
      StdoutCapture capture;
      EepromConfigEnable(nic.context(), nic.adapter());
      result = EepromEraseAll(nic.context(), nic.adapter());
      EepromConfigDisable(nic.context(), nic.adapter());
      console = capture.Text();
    }
    EXPECT_EQ(result, 0u) << c.name;
    std::vector<uint8_t> expected(c.size, 0x5A);
    std::fill(expected.begin(), expected.begin() + c.erased, 0xFF);
    EXPECT_EQ(nic.Image(), expected) << c.name;
    EXPECT_EQ(nic.context()->Eeprom.EepromIoErr, c.ioErr) << c.name;
    // The progress line is for a terminal only: the captured output is a pipe.
    EXPECT_EQ(console.find("Proceeding"), std::string::npos) << c.name;
    EXPECT_EQ(nic.Log().find("Proceeding"), std::string::npos) << c.name << ": console only";
  }
}

TEST(EepromEraseAll, StopsAtTheFirstWordThatWillNotErase) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  nic.UseType(EEPROM_93C46, 128);
  // Word 3 covers bytes 6 and 7, and the fault never wears off, so repeating the erase could not
  // help.
  nic.AddFault("eeprom-wrong,word=3,count=ever");
  nic.SetImage(std::vector<uint8_t>(128, 0x00));
  uint32_t result = 0;
  {
    StdoutCapture capture;
    EepromConfigEnable(nic.context(), nic.adapter());
    result = EepromEraseAll(nic.context(), nic.adapter());
  }
  EXPECT_EQ(result, E_PG_EEPROM_ERASE_FAIL);
  const std::vector<uint8_t> image = nic.Image();
  // Byte 5 belongs to word 2, the last one erased before the failure; byte 8 opens word 4, which
  // must not be reached.
  EXPECT_EQ(image[5], 0xFF);
  EXPECT_EQ(image[6], 0xFE) << "word 3 landed wrong";
  EXPECT_EQ(image[8], 0x00) << "nothing after the failing word";
}

}  // namespace KV_UNITY_ID
