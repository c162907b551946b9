#include "platform/oem_inf_dir.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {

// The Windows edition asks the real host, whatever a station directory says.
WindowsDirQuery QueryWindowsDir(const HostEnvironment&) {
  WindowsDirQuery q;
  std::wstring dir(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = ::GetWindowsDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
    if (length == 0) {
      q.error = "GetWindowsDirectoryW: " + SystemMessage(::GetLastError());
      return q;
    }
    if (length < dir.size()) {
      dir.resize(length);
      break;
    }
    dir.resize(length);  // the size it needs, its NUL included
  }
  q.ok = true;
  q.dir = std::filesystem::path(dir);
  return q;
}

}  // namespace platform
