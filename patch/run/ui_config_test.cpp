/*
 * Writes small configuration files into a temporary folder, runs ReadUiConfig on them and checks
 * the result code, the context fields and the console text; FindUiKeyword is also tried directly
 * on bare strings. Each case gets a fresh context, so no setting leaks from one to the next.
 * UiCfgPath is a plain pointer, so the path string has to live as long as the context uses it.
 */
#include "patch/run/ui_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "patch/base/brand.h"
#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// One file content and what reading it must leave behind. `name` also becomes the test's name, so
// it must be unique and made of letters, digits or underscores.
struct UiCase {
  const char* name;
  std::string content;
  uint32_t result;
  int32_t guiMode;
  uint32_t guiDbgLevel;
};

// Lets GoogleTest print a failing parameter by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const UiCase& c) {
  return out << c.name;
}

class ReadUiConfigCases : public ::testing::TestWithParam<UiCase> {};

TEST_P(ReadUiConfigCases, SetsModeAndLevel) {
  const UiCase& c = GetParam();
  TempDir dir;
  std::string path = dir.Write("KvPGtoolUI.cfg", c.content).string();
  auto context = CreateIoRequest(nullptr);
  context->UiCfgPath = path.c_str();
  StdoutCapture console;
  EXPECT_EQ(ReadUiConfig(context.get()), c.result);
  // Mode is on when either of the value's first two characters is '1': "01" and "10" turn it on,
  // "2" does not.
  EXPECT_EQ(context->GuiMode, c.guiMode);
  // At most two hex digits count: "401" gives 4 * 16 + 0 = 0x40, while a lone "f" gives 0x0F. In
  // "GUI_DBG_LEV=;1" the comment cuts the value to nothing, which is refused.
  EXPECT_EQ(context->GuiDbgLevel, c.guiDbgLevel);
  // Level 0 is accepted but not stored, so the given flag follows from the expected level and
  // needs no field of its own.
  EXPECT_EQ(context->GuiDbgGiven, c.guiDbgLevel != 0 ? 1u : 0u);
  if (c.result == E_PG_CHECK_CFG_FILE) {
    EXPECT_EQ(console.Text(), "Please check " + path + ".\n");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, ReadUiConfigCases, ::testing::Values(
    UiCase{"GuiModeAndLevel", "GUI_MODE=1\nGUI_DBG_LEV=10\n", 0, kGuiModeOn, 0x10},
    UiCase{"BlanksLowerCaseAndLeadingZero", "  gui_mode = 01\n", 0, kGuiModeOn, 0},
    UiCase{"ModeZero", "GUI_MODE=0\n", 0, 0, 0},
    UiCase{"ModeTwo", "GUI_MODE=2\n", 0, 0, 0},
    UiCase{"ModeTen", "GUI_MODE=10\n", 0, kGuiModeOn, 0},
    UiCase{"LastLineWins", "GUI_MODE=1\nGUI_MODE=0\n", 0, 0, 0},
    UiCase{"LevelOneDigit", "GUI_DBG_LEV=f\n", 0, 0, 0x0F},
    UiCase{"LevelOneDigitBeforeBlanks", "GUI_DBG_LEV = 4   \n", 0, 0, 0x04},
    UiCase{"LevelTwoOfThreeDigits", "GUI_DBG_LEV=401\n", 0, 0, 0x40},
    UiCase{"LevelZeroChangesNothing", "GUI_DBG_LEV=0\n", 0, 0, 0},
    UiCase{"LevelNotHex", "GUI_DBG_LEV=G0\n", E_PG_CHECK_CFG_FILE, 0, 0},
    UiCase{"LevelHalfHex", "GUI_DBG_LEV=1G\n", E_PG_CHECK_CFG_FILE, 0, 0},
    UiCase{"LevelEmpty", "GUI_DBG_LEV=\n", E_PG_CHECK_CFG_FILE, 0, 0},
    UiCase{"WindowsLineEnds", "GUI_MODE=1\r\nGUI_DBG_LEV=20\r\n", 0, kGuiModeOn, 0x20},
    UiCase{"NoFinalLineEnd", "GUI_DBG_LEV=30", 0, 0, 0x30},
    UiCase{"CommentLine", ";GUI_MODE=1\n", 0, 0, 0},
    UiCase{"EarlyCommentSkipsLine", "GUI_M;ODE=1\n", 0, 0, 0},
    UiCase{"TrailingComment", "GUI_MODE=1 ; the GUI runs us\n", 0, kGuiModeOn, 0},
    UiCase{"CommentCutsTheValue", "GUI_DBG_LEV=;1\n", E_PG_CHECK_CFG_FILE, 0, 0},
    UiCase{"ShortLinesSkipped", "A=1\n\n\nGUI_MODE=1\n", 0, kGuiModeOn, 0},
    UiCase{"OtherKeywordsIgnored", "LANGUAGE=EN\nGUI_MODE=1\n", 0, kGuiModeOn, 0},
    UiCase{"NoEqualsSign", "GUI_MODE 1\n", 0, 0, 0},
    UiCase{"EmptyFile", "", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A file that gives no lines to read is refused like a missing one, not taken for empty.
TEST(ReadUiConfig, FileThatCannotBeReadIsFileNotFound) {
  for (const bool folder : {false, true}) {
    TempDir dir;
    // Only the name is built here. With `folder` false nothing exists at the path and the open
    // fails; with it true a folder stands there, which may open but fails at the first read.
    std::string path = (dir.Path() / "KvPGtoolUI.cfg").string();
    if (folder) {
      std::filesystem::create_directories(path);
    }
    auto context = CreateIoRequest(nullptr);
    context->UiCfgPath = path.c_str();
    StdoutCapture console;
    EXPECT_EQ(ReadUiConfig(context.get()), uint32_t{E_PG_FILE_NOT_FOUND}) << "folder " << folder;
    EXPECT_EQ(console.Text(), "Can't open " + path + " !!\n");
    EXPECT_EQ(context->GuiMode, 0);
  }
}

TEST(ReadUiConfig, BackslashesInThePathReadAsSlashes) {
  TempDir dir;
  dir.Write("station/KvPGtoolUI.cfg", "GUI_MODE=1\n");
  // The last separator is a backslash, so the file in `station` is found only if the path is
  // converted before opening.
  std::string windowsPath = (dir.Path() / "station").string() + "\\KvPGtoolUI.cfg";
  auto context = CreateIoRequest(nullptr);
  context->UiCfgPath = windowsPath.c_str();
  EXPECT_EQ(ReadUiConfig(context.get()), 0u);
  EXPECT_EQ(context->GuiMode, kGuiModeOn);
}

TEST(FindUiKeyword, MatchesTheKeywordAtTheStart) {
  auto context = CreateIoRequest(nullptr);
  // ReadUiConfig normally fills this table, and it is not called here. Each number is the length
  // of its name, so "GUI_MOD" is too short to match, while text after the full keyword is ignored.
  context->UiKeywords = {{{"GUI_MODE", 8}, {"GUI_DBG_LEV", 11}}};
  struct Case {
    std::string text;
    uint32_t expected;
  };
  const Case cases[] = {
      {"GUI_MODE", UI_GUI_MODE},
      {"gui_mode ", UI_GUI_MODE},
      {"\t GUI_DBG_LEV", UI_GUI_DBG_LEV},
      {std::string(20, ' ') + "GUI_MODE", UI_GUI_MODE},
      {std::string(21, ' ') + "GUI_MODE", UI_KEYWORD_NONE},
      {"GUI_MOD", UI_KEYWORD_NONE},
      {"XGUI_MODE", UI_KEYWORD_NONE},
      {"GUI_DBG", UI_KEYWORD_NONE},
      {"", UI_KEYWORD_NONE},
  };
  // Skipping stops after 20 blanks: with 21, one blank is left in front of the keyword and the
  // comparison fails.
  for (const Case& c : cases) {
    EXPECT_EQ(FindUiKeyword(context.get(), c.text.c_str()), c.expected) << '"' << c.text << '"';
  }
}

// The POOL line is read whole (its ';' and its length are the connection string's), unless
// /pool named the pool for this run; two POOL lines are refused, as the run could not tell
// which pool owns its addresses.
TEST(ReadUiConfig, PoolLineIsTheWholeConnectionString) {
  // 28 + 200 + 4 = 232 characters, more than the 159 that the line reader takes at a time, so a
  // value cut at that limit would show.
  const std::string longValue = "Driver=SQLite3;Database=/st/" + std::string(200, 'p') + ".db;";
  struct Case {
    const char* name;
    std::string content;
    bool option;
    uint32_t result;
    std::string pool;
  };
  const Case cases[] = {
      {"SemicolonsKept", "GUI_MODE=1\n  pool = DSN=line1;UID=pg;\n", false, 0, "DSN=line1;UID=pg;"},
      {"LongerThanALine", "POOL=" + longValue + "\r\n", false, 0, longValue},
      {"NoPoolLine", "GUI_MODE=1\n", false, 0, ""},
      {"OptionWins", "POOL=DSN=other;\n", true, 0, "DSN=given;"},
      {"TwoPoolLines", "POOL=DSN=a;\nPOOL=DSN=b;\n", false, E_PG_CHECK_CFG_FILE, ""},
      {"TooLong", "POOL=" + std::string(kPoolConnectionChars, 'x') + "\n", false,
       E_PG_CHECK_CFG_FILE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("KvPGtoolUI.cfg", c.content).string();
    auto context = CreateIoRequest(nullptr);
    context->UiCfgPath = path.c_str();
    if (c.option) {
      // Stands for a pool already named by /pool. The given flag makes ReadUiConfig return before
      // it looks at the POOL line, so this string must survive.
      std::snprintf(context->PoolConnection.data(), context->PoolConnection.size(), "DSN=given;");
      context->PoolOptionGiven = 1;
    }
    StdoutCapture console;
    EXPECT_EQ(ReadUiConfig(context.get()), c.result) << console.Text();
    // A refused setting must leave the buffer empty, as the copy comes only after the error and
    // length checks.
    EXPECT_EQ(std::string(context->PoolConnection.data()), c.pool);
    if (c.result != 0) {
      // Searches for a part of the message, because its end gives a reason that differs between
      // the refused cases.
      EXPECT_NE(console.Text().find("POOL line of " + path), std::string::npos) << console.Text();
    }
  }
}

}  // namespace KV_UNITY_ID
