// The Windows command line of a program start (Windows edition only).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `arg` written so that CommandLineToArgvW (and the C runtime) read it back unchanged.
std::wstring QuoteArgument(std::wstring_view arg);

}  // namespace platform
