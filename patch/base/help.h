// The help text of /h and /?: the console text, paged on an interactive console, then the
// log text. Shown only when the message mask has DBG_INFO.
#ifndef PATCH_BASE_HELP_H
#define PATCH_BASE_HELP_H

#include "patch/base/io_request.h"

// What a page break needs from the console.
struct HelpTerminal {
  bool interactive;        // someone can read the page and press Enter
  void (*waitForEnter)();  // returns when Enter was pressed
  void (*clear)();         // clears the console window
};

inline constexpr const char* kHelpPagePrompt = "\nPress ENTER to continue...\n";

// The process's own console.
HelpTerminal ConsoleHelpTerminal();

// Prints the help on the process's console and into the context's log.
void PrintHelp(const IoRequest* context);

// The same on `terminal`. Pages break only when GuiMode is 0 and the terminal is
// interactive, so pipes, files and the GUI launcher are never kept waiting.
void PrintHelp(const IoRequest* context, const HelpTerminal& terminal);

#endif  // PATCH_BASE_HELP_H
