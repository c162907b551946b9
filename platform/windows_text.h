// Text between our UTF-8 strings and the UTF-16 of the Windows calls (Windows edition only).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's message for a Windows error code, without its line end, and the code itself:
// "Access is denied. (5)".
std::string SystemMessage(std::uint32_t error);

}  // namespace platform
