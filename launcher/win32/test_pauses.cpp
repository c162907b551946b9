/*
 * Overrides the suspend pause in the settings from an environment variable, leaving it alone when
 * the variable is unset or malformed.
 */
#include "launcher/win32/test_pauses.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace tarnwick::win32 {

void ApplyTestPauses(LauncherSettings& settings) {
  const char* value = std::getenv("KV_TARNWICK_SUSPEND_PAUSE_MS");
  if (value == nullptr) {
    return;
  }
  const std::string_view text(value);
  long long ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole text must be a number: "1500" gives 1500 ms, while "1500ms", "-5" and an empty value
  // change nothing.
  if (error == std::errc() && end == text.data() + text.size() && ms >= 0) {
    settings.suspendPause = std::chrono::milliseconds(ms);
  }
}

}  // namespace tarnwick::win32
