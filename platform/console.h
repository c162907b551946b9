// The console as patch64 uses it: whole-message writes to standard output, text colours
// given as the classic console attribute values, clearing the screen, and refusing the
// usual "stop" signals. No other code talks to the terminal directly.
#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

#include <cstdint>
#include <string_view>

// Console attribute values the tool uses.
inline constexpr uint16_t kColorRed = 0x04;
inline constexpr uint16_t kColorBrightRed = 0x0C;
inline constexpr uint16_t kColorYellow = 0x0E;
inline constexpr uint16_t kColorDarkYellow = 0x06;
inline constexpr uint16_t kColorNormal = 0x0F;

// Escape sequence that renders `attribute`; empty for values the tool never uses. A Windows
// console that takes no escape sequences gets the attribute through SetConsoleTextAttribute.
std::string_view ColorSequence(uint16_t attribute);

// Colours are shown only on a terminal, and never when NO_COLOR is set (to anything).
bool ShouldUseColor(bool isTerminal, const char* noColorValue);
bool ConsoleUsesColor();

// Writes `text` to standard output with a single write call (retried only for what the
// kernel did not take), so messages of parallel threads never tear.
void ConsoleWrite(std::string_view text);

// Writes `text` in the colour `attribute` and restores the normal colour, all in one write.
void ConsoleWriteColored(uint16_t attribute, std::string_view text);

// Sets the colour of the text that follows (nothing when colours are off).
void SetTextColor(uint16_t attribute);

// Clears the terminal window (nothing when standard output is not a terminal).
void ClearConsole();

// True when standard input and standard output are both terminals: someone is there to
// read a page and press Enter. Pipes, files and tests are never interactive.
bool ConsoleIsInteractive();

// Waits for a line end on standard input; returns early when the input ends or fails.
void WaitForEnter();

// The console control handler: SIGINT, SIGTERM, SIGHUP and SIGQUIT (on Windows Ctrl+C,
// Ctrl+Break and closing the console) print `refusal` (in red on a terminal) and the run goes
// on. A closed output pipe does not stop the run either. `refusal` must stay valid for the life
// of the process.
void InstallStopRefusal(const char* refusal);

#endif  // PLATFORM_CONSOLE_H
