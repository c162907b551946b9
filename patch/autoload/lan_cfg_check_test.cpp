/*
 * Runs CheckLanCfg against small descriptions of chips and requests, and compares the result code,
 * the console text and the log. Check copies a Chip and a Request into a fresh context, captures
 * standard output around the call and returns all three as an Outcome. The table test covers the
 * supported-bit checks and each combination rule, and two further tests cover the command value
 * and the trace line.
 */
#include "patch/autoload/lan_cfg_check.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/base/command_codes.h"
#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

// What the check reads about a chip: the LAN-configuration version, the supported value bits, the
// supported command bits and the packaging version.
struct Chip {
  uint8_t version;
  uint32_t mask;
  uint32_t command;
  uint8_t packaging;
};

// Mask 5 is LAN disable (1) and link ok (4).
constexpr Chip kVersion1{1, 5, 5, 4};         // a gigabit chip of IC code 6 to 9
// Mask 29 is 1 + 4 + 8 + 16, all the bits but PHY disable (2). Command support 21 is 1 + 4 + 16,
// so it also lacks SPI flash (8).
constexpr Chip kVersion2{2, 29, 21, 3};       // IC code 10, small package
constexpr Chip kVersion2Large{2, 29, 21, 4};  // IC code 10, large package
constexpr Chip kNone{0, 0, 0, 4};

// The defaults let a case name just the fields it is about; without a target it goes to eFuse,
// which keeps the EEPROM rules out of play.
struct Request {
  uint32_t set = 0;
  uint32_t clear = 0;
  bool given = false;  // through /lancfg, with its value in the command value
  uint32_t target = PG_TARGET_EFUSE;
  bool wrEepFss = false;
};

struct Outcome {
  uint32_t result;
  std::string console;
  std::string log;
};

Outcome Check(const Chip& chip, const Request& request) {
  TestContext context;
  // At this level the trace line stays off the console, which the accepted cases need, as they
  // expect no output.
  context->DbgMsgLevel = DBG_INFO;
  context->HwSuppLanCfgVer = chip.version;
  context->HwSuppLanCfgMask = chip.mask;
  context->HwSuppLanCfgCmd = chip.command;
  context->ChipPackagingVer = chip.packaging;
  context->LanCfgVal = request.set;
  context->LanCfgClrVal = request.clear;
  context->Flags.LanCfgGiven = request.given ? 1 : 0;
  // Set and clear bits are merged, since the command check looks at a single value.
  context->LanCfgCmdVal = request.given ? (request.set | request.clear) : 0;
  context->PgTarget = request.target;
  context->Flags.WrEepFss = request.wrEepFss ? 1 : 0;
  Adapter adapter{};
  StdoutCapture console;
  const uint32_t result = CheckLanCfg(context.get(), &adapter);
  return {result, console.Text(), context.Log()};
}

TEST(CheckLanCfg, AcceptedAndRefusedRequests) {
  struct Case {
    const char* name;
    Chip chip;
    Request request;
    uint32_t result;
    const char* text;  // the refusal's text, on the console and in the log
  };
  // Each refused combination is chosen so that its own rule is the first to match. "no support"
  // also has a bit outside its empty mask, which proves that the version is checked first. The
  // large-package cases repeat requests that a small package refuses, to show that packaging
  // version 4 lifts the LAN wake rules.
  const Case cases[] = {
      {"supported bit", kVersion1, {.set = 4, .given = true}, 0, nullptr},
      {"no support",
       kNone,
       {.set = 1},
       E_PG_COMMAND_INVALID,
       "This Ethernet Controller Dose Not Support Command /LanCfg\n"},
      {"bit outside the mask",
       kVersion1,
       {.set = 8},
       E_PG_FORMAT_MISMATCH,
       "This Ethernet Controller Dose Not Support Flags Set In /LanCfg\n"
       "Lan Cfg Val = 0x00000008\nLan Cfg HW Support = 0x00000005\n"},
      {"clear bit outside the mask",
       kVersion1,
       {.clear = 2},
       E_PG_FORMAT_MISMATCH,
       "Clr Lan Cfg Val = 0x00000002\nClr Lan Cfg HW Support = 0x00000005\n"},
      {"LAN disable to EEPROM",
       kVersion2,
       {.set = 1, .target = PG_TARGET_EEPROM},
       E_PG_INPUT_ARGS_ERROR,
       "Not support PG LAN Disable to EEPROM!!!\n"},
      {"link ok to EEPROM",
       kVersion2,
       {.set = 4, .target = PG_TARGET_EEPROM},
       E_PG_INPUT_ARGS_ERROR,
       "Not support PG Link ok to EEPROM!!!\n"},
      {"LAN wake to EEPROM, small package",
       kVersion2,
       {.set = 16, .target = PG_TARGET_EEPROM},
       E_PG_INPUT_ARGS_ERROR,
       "Not support PG LAN Wake enable to EEPROM!!!\n"},
      {"LAN wake to EEPROM, large package",
       kVersion2Large,
       {.set = 16, .target = PG_TARGET_EEPROM},
       0,
       nullptr},
      {"LAN disable to eFuse", kVersion2, {.set = 1}, 0, nullptr},
      {"disable and link ok, version 1",
       kVersion1,
       {.set = 5},
       E_PG_INPUT_ARGS_ERROR,
       "Not support LAN disable and Link ok together\n"},
      {"disable and link ok, version 2",
       kVersion2,
       {.set = 5},
       E_PG_INPUT_ARGS_ERROR,
       "Not support LAN disable and Link ok together\n"},
      {"disable and SPI flash",
       kVersion2,
       {.set = 9},
       E_PG_INPUT_ARGS_ERROR,
       "Not support LAN disable and SPI_FLASH_EN together\n"},
      {"link ok and SPI flash",
       kVersion2,
       {.set = 12},
       E_PG_INPUT_ARGS_ERROR,
       "Not support Link ok and SPI_FLASH_EN together\n"},
      {"wake and disable",
       kVersion2,
       {.set = 17},
       E_PG_INPUT_ARGS_ERROR,
       "Not support LAN Wake enable and LAN disable together\n"},
      {"wake and link ok",
       kVersion2,
       {.set = 20},
       E_PG_INPUT_ARGS_ERROR,
       "Not support LAN Wake enable and Link ok together\n"},
      {"wake and SPI flash",
       kVersion2,
       {.set = 24},
       E_PG_INPUT_ARGS_ERROR,
       "Not support LAN Wake enable and SPI_FLASH_EN together\n"},
      {"wake and SPI flash, large package", kVersion2Large, {.set = 24}, 0, nullptr},
      {"GPIO with the EEPROM patch",
       kVersion2,
       {.set = 4, .wrEepFss = true},
       E_PG_INPUT_ARGS_ERROR,
       "Not support PG GPIO feature and patch to EEPROM together\n"},
      {"SPI flash with the EEPROM patch", kVersion2, {.set = 8, .wrEepFss = true}, 0, nullptr},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Check(c.chip, c.request);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    // A refusal must contain its text in both outputs, while an accepted request must leave the
    // console empty.
    if (c.text != nullptr) {
      EXPECT_NE(outcome.console.find(c.text), std::string::npos) << c.name << outcome.console;
      EXPECT_NE(outcome.log.find(c.text), std::string::npos) << c.name << outcome.log;
    } else {
      EXPECT_EQ(outcome.console, "") << c.name;
    }
  }
}

// The command value names the command support on the console and the mask's name in the log.
TEST(CheckLanCfg, CommandValueOutsideTheCommandSupport) {
  // Command support 17 is 1 + 16, so 16 passes. The next request, 8, is inside the value mask 29
  // but outside 17, so the command check alone can refuse it.
  const Outcome outcome = Check({2, 29, 17, 4}, {.set = 16, .given = true});
  EXPECT_EQ(outcome.result, 0u);
  const Outcome refused = Check({2, 29, 17, 4}, {.set = 8, .given = true});
  EXPECT_EQ(refused.result, uint32_t{E_PG_FORMAT_MISMATCH});
  const char* common =
      "This Ethernet Controller Dose Not Support Flags Set In /LanCfg\n"
      "LanCfgCmdVal = 0x00000008\n";
  // Whole-string equality is needed here: a search for the common part would miss the label that
  // differs between console and log.
  EXPECT_EQ(refused.console, std::string(common) + "Lan Cfg Cmd HW Support = 0x00000011\n");
  EXPECT_EQ(refused.log, std::string(common) + "Lan Cfg HW Support = 0x00000011\n");
}

TEST(CheckLanCfg, TracesTheValues) {
  TestContext context;
  context->DbgMsgLevel = DBG_TRACE;
  context->HwSuppLanCfgVer = 1;
  context->HwSuppLanCfgMask = 5;
  context->LanCfgVal = 4;
  // Clearing LAN disable while setting link ok is accepted, because the combination rules read
  // only the bits to be set.
  context->LanCfgClrVal = 1;
  Adapter adapter{};
  // A nonzero index shows that the number after # comes from the adapter.
  adapter.NicIndex = 2;
  StdoutCapture console;
  EXPECT_EQ(CheckLanCfg(context.get(), &adapter), 0u);
  // The log must hold this one line and nothing else, so an accepted request adds no further
  // report even at trace level.
  EXPECT_EQ(context.Log(), "#2 LanCfgClrVal = 1, LanCfgVal = 4\n");
}

}  // namespace KV_UNITY_ID
