/*
 * Prints the help by walking HelpLines twice: first for the console, with optional page breaks,
 * then for the log without them. Both passes build each line with FormatLine, which inserts the
 * program or brand name. Without DBG_INFO neither pass runs.
 */
#include "patch/base/help.h"

#include <cstdio>
#include <cstring>

#include "patch/base/help_text.h"
#include "patch/base/print.h"
#include "platform/console.h"

namespace {

const char* ArgumentText(const IoRequest* context, HelpArgument argument) {
  switch (argument) {
    case HELP_ARG_PROGRAM:
      return context->ProgramName.data();
    case HELP_ARG_BRAND:
      return context->BrandName != nullptr ? context->BrandName : "";
    case HELP_ARG_NONE:
      break;
  }
  return "";
}

// Formats one line and its line end; the argument takes the place of the line's "%s".
void FormatLine(const IoRequest* context, const HelpLine& line, char (&text)[kMessageChars]) {
  // The row's argument decides, so a "%s" in a row without one is printed as it stands.
  const char* mark = line.argument != HELP_ARG_NONE ? std::strstr(line.text, "%s") : nullptr;
  if (mark == nullptr) {
    std::snprintf(text, sizeof text, "%s\n", line.text);
    return;
  }
  // The line is cut around the mark and passed as data, so percent signs in the line or the name
  // are not read as a format. For "  %s [/h]" the precision is 2, and mark + 2 continues at "
  // [/h]".
  std::snprintf(text, sizeof text, "%.*s%s%s\n", static_cast<int>(mark - line.text), line.text,
                ArgumentText(context, line.argument), mark + 2);
}

void PageBreak(const IoRequest* context, const HelpTerminal& terminal) {
  DbgPrint(context, DBG_INFO, "%s", kHelpPagePrompt);
  terminal.waitForEnter();
  terminal.clear();
  DbgPrint(context, DBG_INFO, "\n\n");
}

void PrintConsoleText(const IoRequest* context, const HelpTerminal& terminal) {
  bool paged = context->GuiMode == 0 && terminal.interactive;
  char text[kMessageChars];
  for (const HelpLine& line : HelpLines()) {
    if (line.channel == HELP_PAGE_END) {
      // Page-end rows are consumed here even when paging is off, so they leave no blank line.
      if (paged) {
        PageBreak(context, terminal);
      }
    } else if (line.channel != HELP_LOG) {
      FormatLine(context, line, text);
      DbgPrint(context, DBG_INFO, "%s", text);
    }
  }
}

void PrintLogText(const IoRequest* context) {
  char text[kMessageChars];
  for (const HelpLine& line : HelpLines()) {
    if (line.channel == HELP_BOTH || line.channel == HELP_LOG) {
      FormatLine(context, line, text);
      LogPrint(context, DBG_INFO, context->LogFile, "%s", text);
    }
  }
}

}  // namespace

HelpTerminal ConsoleHelpTerminal() {
  return {ConsoleIsInteractive(), WaitForEnter, ClearConsole};
}

void PrintHelp(const IoRequest* context) {
  PrintHelp(context, ConsoleHelpTerminal());
}

void PrintHelp(const IoRequest* context, const HelpTerminal& terminal) {
  // Without DBG_INFO nothing is shown, so nobody would see a prompt to answer.
  if (!LevelEnabled(context, DBG_INFO)) {
    // Returning here also keeps the log free of the help text.
    return;
  }
  PrintConsoleText(context, terminal);
  PrintLogText(context);
}
