/*
 * Runs the EEPROM detection and the type message against a simulated adapter whose spec string
 * names the chip and the fitted part. The table loops build a fresh EepromNic per row, so nothing
 * carries over from one row to the next. The detection tests fill the part, copy its image, run
 * CheckEepromExist and then compare the context's Eeprom table and the image with what is
 * expected. The log shows which path the detection took.
 */
#include "patch/eeprom/eeprom_type.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// Detection by probing finds each part and leaves every byte of it as it was (words 0, 64 and
// 128 are the ones the probes write).
TEST(CheckEepromExist, ProbesFindEachPartAndLeaveItsContent) {
  // The spec says which part is really there, the other two fields what detection must make of it.
  // Two-wire parts of 128, 256 and 512 bytes share one type, so for them the size is the real
  // finding.
  struct Case {
    const char* spec;
    int32_t type;
    uint32_t size;
  };
  const Case cases[] = {
      {"chip=KVL3330vA,eeprom=93c46", EEPROM_93C46, 128},
      {"chip=KVL3330vA,eeprom=93c56", EEPROM_93C56, 256},
      {"chip=KVL3330vA,eeprom=93c66", EEPROM_93C66, 512},
      {"chip=KVL3330vA,eeprom=twsi128", EEPROM_TWSI, 128},
      {"chip=KVL3330vA,eeprom=twsi256", EEPROM_TWSI, 256},
      {"chip=KVL3330vA,eeprom=twsi512", EEPROM_TWSI, 512},
      {"chip=KVL3360,eeprom=93c46", EEPROM_93C46, 128},
      {"chip=KVL3360,eeprom=93c56", EEPROM_93C56, 256},
      {"chip=KVL3360,eeprom=93c66", EEPROM_93C66, 512},
      {"chip=KVL3360,eeprom=twsi128", EEPROM_TWSI, 128},
      {"chip=KVL3360,eeprom=twsi512", EEPROM_TWSI, 512},
      {"chip=KVL3320BN,eeprom=93c46", EEPROM_93C46, 128},
      {"chip=KVL3320BN,eeprom=93c66", EEPROM_93C66, 512},
      {"chip=KVL3320BN,eeprom=twsi256", EEPROM_TWSI, 256},
  };
  for (const Case& c : cases) {
    EepromNic nic(c.spec);
    nic.FillPattern();
    // The copy must come after the fill and before the detection, or the comparison below would
    // not show a probe word left behind.
    const std::vector<uint8_t> before = nic.Image();
    StdoutCapture console;
    // Stops the test when detection fails, since the table fields below mean something only after
    // a success.
    ASSERT_EQ(CheckEepromExist(nic.context(), nic.adapter()), 0u) << c.spec << nic.Log();
    const EepromTable& eeprom = nic.context()->Eeprom;
    EXPECT_EQ(eeprom.EepromType, c.type) << c.spec;
    EXPECT_EQ(eeprom.EepromSize, c.size) << c.spec;
    // The limit is six bytes short of the size: 122 for a 93C46 with 128 bytes, 506 for a 93C66
    // with 512.
    EXPECT_EQ(eeprom.EepromLimit, c.size - 6) << c.spec;
    EXPECT_EQ(eeprom.NoRetry, 0u) << c.spec;
    EXPECT_EQ(nic.Image(), before) << c.spec;
  }
}

// What the options decide: a 3330 part is never guessed for an EEPROM run, named types and
// sizes are taken without a probe, a size the word index cannot reach is refused.
TEST(CheckEepromExist, TypeOptionsAndTheTargetDecideWhetherToProbe) {
  // Target, command and the given type and size are the inputs; the last three fields are what
  // detection must leave. The size is compared only in rows whose result is 0.
  struct Case {
    const char* name;
    const char* spec;
    uint32_t target;
    int32_t command;
    int32_t givenType;  // EEPROM_NONE: no option
    int32_t givenSize;
    uint32_t result;
    int32_t type;
    uint32_t size;
  };
  // The /eepsize rows sit around the accepted range of 16 to 512 bytes: 300 is taken, 0x300 is 768
  // and too big, 4 is too small. The first and third rows differ only in the command, which alone
  // turns a refusal into a probe.
  const Case cases[] = {
      {"3330 EEPROM run without type", "chip=KVL3330vA,eeprom=93c56", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_NONE, 0, E_PG_EEPROM_CONFIG, EEPROM_NONE, 0},
      {"3330 eFuse /w with /wreepfss", "chip=KVL3330vA,eeprom=93c56", PG_TARGET_EFUSE, CMD_WRITE,
       EEPROM_NONE, 0, E_PG_EEPROM_CONFIG, EEPROM_NONE, 0},
      {"3330 /efcpeep probes", "chip=KVL3330vA,eeprom=93c56", PG_TARGET_EEPROM,
       CMD_COMPARE_EFUSE_EEPROM, EEPROM_NONE, 0, 0, EEPROM_93C56, 256},
      {"3330 /93c56", "chip=KVL3330vA,eeprom=93c56", PG_TARGET_EEPROM, CMD_WRITE, EEPROM_93C56, 0,
       0, EEPROM_93C56, 256},
      {"3360 EEPROM run probes", "chip=KVL3360,eeprom=93c56", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_NONE, 0, 0, EEPROM_93C56, 256},
      {"/twsi probes the size", "chip=KVL3330vA,eeprom=twsi256", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_TWSI, 0, 0, EEPROM_TWSI, 256},
      {"/twsi without a part", "chip=KVL3330vA,eeprom=none", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_TWSI, 0, E_PG_EEPROM_NOT_SUPPORT, EEPROM_NONE, 0},
      {"/eepsize 300", "chip=KVL3330vA,eeprom=93c66", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_SIZE_GIVEN, 300, 0, EEPROM_SIZE_GIVEN, 300},
      {"/eepsize beyond 512", "chip=KVL3330vA,eeprom=93c66", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_SIZE_GIVEN, 0x300, E_PG_EEPROM_NOT_SUPPORT, EEPROM_NONE, 0},
      {"/eepsize too small", "chip=KVL3330vA,eeprom=93c66", PG_TARGET_EEPROM, CMD_WRITE,
       EEPROM_SIZE_GIVEN, 4, E_PG_EEPROM_NOT_SUPPORT, EEPROM_NONE, 0},
      {"no part", "chip=KVL3330vA,eeprom=none", 0, CMD_NONE, EEPROM_NONE, 0,
       E_PG_EEPROM_NOT_SUPPORT, EEPROM_NONE, 0},
  };
  for (const Case& c : cases) {
    EepromNic nic(c.spec, c.target);
    IoRequest* context = nic.context();
    context->Command = c.command;
    // Goes with the eFuse target, whose /w row must ask for the type just as an EEPROM run does.
    context->Flags.WrEepFss = (c.target & PG_TARGET_EFUSE) != 0 ? 1 : 0;
    // Derived from the row's type, so EEPROM_NONE means a run without a type option and flag and
    // type cannot disagree.
    context->Eeprom.EepromTypeGiven = c.givenType != EEPROM_NONE ? 1 : 0;
    context->Eeprom.EepromType = c.givenType;
    context->Eeprom.EepromGivenSize = c.givenSize;
    nic.FillPattern();
    const std::vector<uint8_t> before = nic.Image();
    nic.sim().ResetStats();
    StdoutCapture console;
    EXPECT_EQ(CheckEepromExist(context, nic.adapter()), c.result) << c.name;
    EXPECT_EQ(context->Eeprom.EepromType, c.type) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(context->Eeprom.EepromSize, c.size) << c.name;
      // A given size is cut by six like a probed one: /eepsize 300 leaves a limit of 294.
      EXPECT_EQ(context->Eeprom.EepromLimit, c.size - 6) << c.name;
    }
    EXPECT_EQ(nic.Image(), before) << c.name;
    const std::string log = nic.Log();
    // Compares two booleans: the prompt must appear in the E_PG_EEPROM_CONFIG rows and be absent
    // from the others.
    EXPECT_EQ(log.find("\n Please Assign EEPROM Type (Using /93c46, /93c56 or /93c66).\n") !=
                  std::string::npos,
              c.result == E_PG_EEPROM_CONFIG)
        << c.name;
    const bool probed = log.find("EepromWriteUshort ====>") != std::string::npos;
    // /twsi names the kind but not the size, so it still probes; a named 93C type or a given size
    // does not. A missing part is probed too, while the E_PG_EEPROM_CONFIG rows must end before
    // the first write.
    const bool expectProbe = c.givenType == EEPROM_NONE || c.givenType == EEPROM_TWSI;
    EXPECT_EQ(probed, expectProbe && c.result != E_PG_EEPROM_CONFIG) << c.name;
  }
}

// During detection a wrong read-back is not written again: the part counts as absent, and
// word 0 gets its value back.
TEST(CheckEepromExist, WrongReadBackWhileProbingFailsAtOnce) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  // The fault is limited to a count of one, so a second attempt could succeed and hide whether
  // detection gave up at the first.
  nic.AddFault("eeprom-wrong,word=0,count=1");
  nic.FillPattern();
  const std::vector<uint8_t> before = nic.Image();
  StdoutCapture console;
  EXPECT_EQ(CheckEepromExist(nic.context(), nic.adapter()), E_PG_EEPROM_NOT_SUPPORT);
  EXPECT_EQ(nic.context()->Eeprom.EepromType, EEPROM_NONE);
  EXPECT_EQ(nic.context()->Eeprom.NoRetry, 0u);
  EXPECT_EQ(nic.Log().find("Write EEPROM retry"), std::string::npos);
  EXPECT_NE(nic.Log().find("EEPROM does not exist!!!\n"), std::string::npos);
  EXPECT_EQ(nic.Image(), before);
}

// The fitted part is a 93c46 in each row while UseType sets what is to be reported, so the
// expected text follows the context and not the part.
TEST(ShowEepromType, NamesTheSelectedPart) {
  struct Case {
    int32_t type;
    uint32_t size;
    const char* text;
  };
  // The two-wire row expects a second line with the size, which the type alone does not tell.
  const Case cases[] = {
      {EEPROM_93C46, 128, "#0 93C46 is Selected.\n"},
      {EEPROM_93C66, 512, "#0 93C66 is Selected.\n"},
      {EEPROM_TWSI, 256,
       "#0 Two-Wire Serial Interface EEPROM is Selected.\n#0 EEPROM Size = 256 Bytes.\n"},
  };
  for (const Case& c : cases) {
    EepromNic nic("chip=KVL3330vA,eeprom=93c46");
    nic.UseType(c.type, c.size);
    StdoutCapture console;
    ShowEepromType(nic.context(), nic.adapter());
    EXPECT_NE(nic.Log().find(c.text), std::string::npos) << c.text;
  }
}

}  // namespace KV_UNITY_ID
