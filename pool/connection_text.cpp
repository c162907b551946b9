/*
 * Copies a connection string pair by pair and writes "****" in place of the value wherever the
 * key, trimmed of spaces and lowercased, is "pwd" or "password". Other pairs keep their spelling,
 * spacing and order.
 */
#include "pool/connection_text.h"

#include <cctype>

namespace pool {
namespace {

bool IsPasswordKey(std::string_view key) {
  while (!key.empty() && key.front() == ' ') {
    key.remove_prefix(1);
  }
  while (!key.empty() && key.back() == ' ') {
    key.remove_suffix(1);
  }
  std::string lower;
  for (char c : key) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower == "pwd" || lower == "password";
}

}  // namespace

std::string MaskedConnectionString(std::string_view text) {
  std::string shown;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find('=', pos);
    if (equals == std::string_view::npos) {
      // What is left has no '=', so it holds no pair and is copied as it is.
      shown.append(text.substr(pos));
      break;
    }
    const std::string_view key = text.substr(pos, equals - pos);
    // A value in braces may hold ';' (and "}}" for a brace); otherwise it ends at ';'.
    size_t end = equals + 1;
    if (end < text.size() && text[end] == '{') {
      ++end;
      while (end < text.size()) {
        if (text[end] == '}') {
          // A doubled brace is part of the value. In "Pwd={se;cr}}et};Server=db" the scan steps
          // over the "}}" after "cr" and stops behind the brace after "et", so the ';' inside is
          // not taken for the end.
          if (end + 1 < text.size() && text[end + 1] == '}') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
    }
    end = text.find(';', end);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    shown.append(key);
    shown += '=';
    shown.append(IsPasswordKey(key) ? std::string_view("****")
                                    : text.substr(equals + 1, end - equals - 1));
    // The separator is written only if it was there, so no ';' is added at the end.
    if (end < text.size()) {
      shown += ';';
    }
    pos = end + 1;
  }
  return shown;
}

}  // namespace pool
