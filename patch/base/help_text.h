// The lines of the help text of /h and /?. Console and log texts share most lines; the
// rows say which copy a line belongs to and where the console pages end.
#ifndef PATCH_BASE_HELP_TEXT_H
#define PATCH_BASE_HELP_TEXT_H

#include <cstdint>
#include <span>

enum HelpChannel : uint8_t {
  HELP_BOTH = 0,      // console and log
  HELP_CONSOLE = 1,   // console only
  HELP_LOG = 2,       // log only
  HELP_PAGE_END = 3,  // a console page ends here (the text is empty)
};

// The "%s" of a line, when it has one.
enum HelpArgument : uint8_t {
  HELP_ARG_NONE = 0,
  HELP_ARG_PROGRAM = 1,  // ProgramName
  HELP_ARG_BRAND = 2,    // BrandName
};

// One printed line, without its line end.
struct HelpLine {
  HelpChannel channel;
  const char* text;
  HelpArgument argument = HELP_ARG_NONE;
};

// Every line in order.
std::span<const HelpLine> HelpLines();

#endif  // PATCH_BASE_HELP_TEXT_H
