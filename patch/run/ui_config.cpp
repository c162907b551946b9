#include "patch/run/ui_config.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "patch/autoload/text_file.h"
#include "patch/base/file_handle.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "platform/native_path.h"
#include "pool/pool_run.h"

namespace {

constexpr std::array<UiKeyword, 2> kUiKeywords{{
    {"GUI_MODE", 8},
    {"GUI_DBG_LEV", 11},
}};

constexpr size_t kMaxLeadingBlanks = 20;
// A line whose end comes this early holds nothing useful.
constexpr size_t kShortLine = 5;
// A comment starting this early makes the whole line a comment.
constexpr size_t kEarlyComment = 6;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int HexDigit(char c) {
  if (!std::isxdigit(static_cast<unsigned char>(c))) {
    return -1;
  }
  return std::isdigit(static_cast<unsigned char>(c))
             ? c - '0'
             : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// The useful part of a line: up to its line end or comment. Empty when the line is to be
// skipped.
std::string_view UsefulPart(const char* line) {
  std::string_view text(line);
  size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    end = text.size();
  }
  if (end < kShortLine) {
    return {};
  }
  text = text.substr(0, end);
  size_t comment = text.find(';');
  if (comment != std::string_view::npos) {
    if (comment < kEarlyComment) {
      return {};
    }
    text = text.substr(0, comment);
  }
  return text;
}

// The first blank-delimited token of `text`.
std::string_view FirstToken(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) {
    ++begin;
  }
  size_t end = begin;
  while (end < text.size() && !IsBlank(text[end])) {
    ++end;
  }
  return text.substr(begin, end - begin);
}

void ApplyGuiMode(IoRequest* context, std::string_view value) {
  bool on = (value.size() > 0 && value[0] == '1') || (value.size() > 1 && value[1] == '1');
  context->GuiMode = on ? kGuiModeOn : 0;
}

// One digit when the value is one character, else its first two characters.
uint32_t ApplyGuiDbgLevel(IoRequest* context, std::string_view value) {
  size_t digits = value.size() == 1 ? 1 : 2;
  uint32_t level = 0;
  for (size_t i = 0; i < digits; ++i) {
    int digit = i < value.size() ? HexDigit(value[i]) : -1;
    if (digit < 0) {
      Report(context, DBG_ALWAYS, kColorRed, "Please check %s.\n", context->UiCfgPath);
      return E_PG_CHECK_CFG_FILE;
    }
    level = level * 16 + static_cast<uint32_t>(digit);
  }
  if (level > 0) {
    context->GuiDbgLevel = level;
    context->GuiDbgGiven = 1;
  }
  return 0;
}

uint32_t ApplyUiLine(IoRequest* context, std::string_view line) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    return 0;
  }
  std::string keyword(line.substr(0, equals));
  std::string_view value = FirstToken(line.substr(equals + 1));
  switch (FindUiKeyword(context, keyword.c_str())) {
    case UI_GUI_MODE:
      ApplyGuiMode(context, value);
      return 0;
    case UI_GUI_DBG_LEV:
      return ApplyGuiDbgLevel(context, value);
    default:
      return 0;  // other keywords belong to the launcher
  }
}

// The POOL line holds a connection string, whose ';' separates its keys and whose length
// may pass a line of the reader above: it is read from the whole file by its own rule.
uint32_t ReadPoolSetting(IoRequest* context, const char* path) {
  std::string text;
  if (!ReadWholeFile(NativePath(path).c_str(), text)) {
    Report(context, DBG_ALWAYS, kColorRed, "Can't open %s !!\n", path);
    return E_PG_FILE_NOT_FOUND;
  }
  std::string error;
  const std::optional<std::string> setting = pool::PoolSettingOf(text, error);
  if (!error.empty() || (setting && setting->size() >= context->PoolConnection.size())) {
    Report(context, DBG_ALWAYS, kColorRed, "Please check the POOL line of %s: %s.\n", path,
           error.empty() ? "the connection string is too long" : error.c_str());
    return E_PG_CHECK_CFG_FILE;
  }
  if (setting) {
    std::copy(setting->begin(), setting->end(), context->PoolConnection.begin());
    context->PoolConnection[setting->size()] = '\0';
  }
  return 0;
}

}  // namespace

uint32_t FindUiKeyword(const IoRequest* context, const char* text) {
  size_t skipped = 0;
  while (skipped < kMaxLeadingBlanks && IsBlank(*text)) {
    ++text;
    ++skipped;
  }
  std::string upper(text);
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (uint32_t i = 0; i < context->UiKeywords.size(); ++i) {
    const UiKeyword& keyword = context->UiKeywords[i];
    if (keyword.Name != nullptr && upper.compare(0, keyword.Length, keyword.Name) == 0) {
      return i;
    }
  }
  return UI_KEYWORD_NONE;
}

uint32_t ReadUiConfig(IoRequest* context) {
  context->UiKeywords = kUiKeywords;
  const char* path = context->UiCfgPath != nullptr ? context->UiCfgPath : "";
  FileHandle file = OpenFile(NativePath(path).c_str(), "r");
  if (!file) {
    Report(context, DBG_ALWAYS, kColorRed, "Can't open %s !!\n", path);
    return E_PG_FILE_NOT_FOUND;
  }
  char line[kUiLineChars + 1];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    std::string_view useful = UsefulPart(line);
    if (useful.empty()) {
      continue;
    }
    uint32_t result = ApplyUiLine(context, useful);
    if (result != 0) {
      return result;
    }
  }
  // A folder, or a file that cannot be read, opens but gives no lines: it is no empty file.
  if (std::ferror(file.get()) != 0) {
    Report(context, DBG_ALWAYS, kColorRed, "Can't open %s !!\n", path);
    return E_PG_FILE_NOT_FOUND;
  }
  return context->PoolOptionGiven != 0 ? 0 : ReadPoolSetting(context, path);
}
