// Whether the console is a terminal, for output that only makes sense on one.
#ifndef PLATFORM_TERMINAL_H
#define PLATFORM_TERMINAL_H

// True when standard output is a terminal: progress lines rewritten in place with carriage
// returns are shown only then, never in a pipe or a file.
bool ConsoleIsTerminal();

#endif  // PLATFORM_TERMINAL_H
