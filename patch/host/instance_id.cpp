#include "patch/host/instance_id.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string AdapterInstanceId(const KvlDeviceEntry& device) {
  const uint8_t* field = device.LibraryPrivate + KVL_INSTANCE_ID_OFFSET;
  const auto unit = [field](size_t i) {
    return static_cast<char16_t>(field[2 * i] | field[2 * i + 1] << 8);
  };
  std::string id;
  for (size_t i = 0; i < KVL_INSTANCE_ID_CHARS && unit(i) != 0; ++i) {
    const char16_t c = unit(i);
    if (IsHighSurrogate(c) && i + 1 < KVL_INSTANCE_ID_CHARS && IsLowSurrogate(unit(i + 1))) {
      AppendUtf8(id,
                 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(id, IsHighSurrogate(c) || IsLowSurrogate(c) ? U'\uFFFD' : c);
    }
  }
  return id;
}
