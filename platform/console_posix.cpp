/*
 * Talks to the terminal through bare file descriptors, with no stdio buffer in between. Messages
 * go through ConsoleWrite to WriteAll, which repeats the write until the kernel has taken
 * everything or reports an error. InstallStopRefusal first composes its message in a static buffer
 * and then installs the handlers, so RefuseStop only writes finished bytes. Colour is decided anew
 * at each call, but for the refusal only once, at installation.
 */
#include "platform/console.h"
#include "platform/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // a console that went away loses output, never the run
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// Prepared before the handlers are installed: the handler may only call write(2).
char g_refusal[256];
size_t g_refusalSize = 0;

void RefuseStop(int) {
  // The signal may land between a failed call and its errno check in the interrupted code, which
  // must not see the handler's value.
  int savedErrno = errno;
  size_t done = 0;
  while (done < g_refusalSize) {
    ssize_t written = ::write(STDOUT_FILENO, g_refusal + done, g_refusalSize - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    done += static_cast<size_t>(written);
  }
  errno = savedErrno;
}

}  // namespace

bool ConsoleUsesColor() {
  return ShouldUseColor(::isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"));
}

void ConsoleWrite(std::string_view text) {
  WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void ConsoleWriteColored(uint16_t attribute, std::string_view text) {
  if (!ConsoleUsesColor()) {
    ConsoleWrite(text);
    return;
  }
  // One string, so one write: "failure\n" in red is 5 + 8 + 4 = 17 bytes. With separate writes,
  // another thread's text could land between the colour and the reset.
  std::string whole;
  std::string_view on = ColorSequence(attribute);
  std::string_view off = ColorSequence(kColorNormal);
  whole.reserve(on.size() + text.size() + off.size());
  whole.append(on).append(text).append(off);
  ConsoleWrite(whole);
}

void SetTextColor(uint16_t attribute) {
  if (ConsoleUsesColor()) {
    ConsoleWrite(ColorSequence(attribute));
  }
}

void ClearConsole() {
  if (::isatty(STDOUT_FILENO) == 1) {
    ConsoleWrite(kClearScreen);
  }
}

bool ConsoleIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool ConsoleIsInteractive() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

void WaitForEnter() {
  char c = '\0';
  while (c != '\n') {
    // Reading one byte at a time leaves whatever follows the line end for the next reader.
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return;
    }
  }
}

void InstallStopRefusal(const char* refusal) {
  std::string text;
  if (ConsoleUsesColor()) {
    text.append(ColorSequence(kColorRed)).append(refusal).append(ColorSequence(kColorNormal));
  } else {
    text.assign(refusal);
  }
  // Cut to 256 bytes, colour included: with 5 bytes for red and 4 for the reset, 247 remain for
  // the message.
  g_refusalSize = std::min(text.size(), sizeof g_refusal);
  std::memcpy(g_refusal, text.data(), g_refusalSize);

  struct sigaction action {};
  action.sa_handler = RefuseStop;
  sigemptyset(&action.sa_mask);
  // Lets an interrupted read or write resume instead of failing with EINTR in code that may not
  // expect it.
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signalNumber, &action, nullptr);
  }
  // Writing to a console whose reader went away must not end a burn half-way.
  std::signal(SIGPIPE, SIG_IGN);
}
