// The UI configuration file written next to the GUI launcher: GUI_MODE (the tool runs
// under the GUI) and GUI_DBG_LEV (extra message levels).
#ifndef PATCH_RUN_UI_CONFIG_H
#define PATCH_RUN_UI_CONFIG_H

#include <cstdint>

#include "patch/base/io_request.h"

enum UiKeywordIndex : uint32_t {
  UI_GUI_MODE = 0,
  UI_GUI_DBG_LEV = 1,
  UI_KEYWORD_NONE = 255,
};

// GuiMode when GUI_MODE says the GUI runs the tool.
inline constexpr int32_t kGuiModeOn = 0x11;
// Characters read from the file at a time (one line unless longer).
inline constexpr int kUiLineChars = 159;

// Index of the keyword that `text` begins with (after up to 20 leading blanks, any letter
// case), or UI_KEYWORD_NONE.
uint32_t FindUiKeyword(const IoRequest* context, const char* text);

// Reads UiCfgPath (backslashes read as slashes) into GuiMode, GuiDbgLevel and GuiDbgGiven.
// Returns 0, E_PG_FILE_NOT_FOUND or E_PG_CHECK_CFG_FILE.
uint32_t ReadUiConfig(IoRequest* context);

#endif  // PATCH_RUN_UI_CONFIG_H
