// Walks the entries of an argument vector for the option parser. Entry 0 is the program;
// options start at entry 1. Entries are writable: hexadecimal arguments are converted to
// upper case in place.
#ifndef PATCH_RUN_OPTION_CURSOR_H
#define PATCH_RUN_OPTION_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct ArgCursor {
  std::span<char* const> entries;
  size_t next = 1;

  size_t Remaining() const { return next < entries.size() ? entries.size() - next : 0; }
  // The entry `ahead` places after the next one, without taking it; null past the end.
  const char* Peek(size_t ahead = 0) const {
    return ahead < Remaining() ? entries[next + ahead] : nullptr;
  }
  // Takes the next entry; null past the end.
  char* Take() { return Remaining() > 0 ? entries[next++] : nullptr; }
};

// Takes the next entry as a hexadecimal value of `bits` bits; nullopt when it is missing
// or no such value.
std::optional<uint32_t> TakeHex(ArgCursor& cursor, unsigned bits);

// Takes the next entry as a decimal value; nullopt when missing or no such value.
std::optional<uint32_t> TakeDecimal(ArgCursor& cursor);

#endif  // PATCH_RUN_OPTION_CURSOR_H
