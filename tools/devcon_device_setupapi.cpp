// RestartDevice through SetupAPI, the way the device console restarts a device.
#include <windows.h>
// After windows.h:
#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/devcon_device.h"
#include "tools/devcon_report.h"

namespace kvtools {
namespace {

// The first call only measures and the second fills the buffer. The length is passed explicitly,
// so no terminating zero is counted. Empty text returns early because the conversion call rejects
// a length of 0; text that cannot be converted also gives an empty string.
std::wstring Widen(const std::string& text) {
  if (text.empty()) {
    return std::wstring();
  }
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

// Length -1 makes the count include the terminating zero: "AB" gives n = 3, and the result is cut
// to 2 characters. An n of 1 is an empty text and 0 a failed conversion; both give an empty
// string.
std::string Narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) {
    return std::string();
  }
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

// "<system message> (error 0x...)". Some implementations fail without setting an error code.
std::string SystemMessage(DWORD code) {
  if (code == ERROR_SUCCESS) {
    return "failed without an error code";
  }
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer, so it has to be released with LocalFree. IGNORE_INSERTS is needed because no
  // arguments are given for placeholders in the message.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? Narrow(text) : std::string("unknown error");
  LocalFree(text);
  // System messages usually end in a period and a line break, which would split the line before
  // the code; error 5 becomes "Access is denied (error 0x5)" on an English system.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  char code_text[16];
  std::snprintf(code_text, sizeof code_text, "0x%lx", static_cast<unsigned long>(code));
  return message + " (error " + code_text + ")";
}

struct DeviceSetDeleter {
  void operator()(void* set) const { SetupDiDestroyDeviceInfoList(set); }
};
using DeviceSet = std::unique_ptr<void, DeviceSetDeleter>;

// Only the result of the call counts: it fails for a device that is not there, while a device that
// is there with a problem still counts as present.
bool Present(DEVINST node) {
  ULONG status = 0;
  ULONG problem = 0;
  return CM_Get_DevNode_Status(&status, &problem, node, 0) == CR_SUCCESS;
}

// The device's own spelling of its ID, for the report line.
std::string InstanceIdOf(HDEVINFO set, SP_DEVINFO_DATA* info, const std::string& fallback) {
  wchar_t id[MAX_DEVICE_ID_LEN] = {};
  return SetupDiGetDeviceInstanceIdW(set, info, id, MAX_DEVICE_ID_LEN, nullptr) ? Narrow(id)
                                                                                : fallback;
}

}  // namespace

int RestartDevice(const std::string& program, const std::string& instance_id, std::ostream& out,
                  std::ostream& err) {
  const HDEVINFO raw =
      SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  // Failure is INVALID_HANDLE_VALUE, not null, so it is checked before DeviceSet takes ownership;
  // from there on every return releases the set.
  if (raw == INVALID_HANDLE_VALUE) {
    err << program << ": SetupDiGetClassDevs: " << SystemMessage(GetLastError()) << "\n";
    return kDevconFailed;
  }
  const DeviceSet set(raw);
  SP_DEVINFO_DATA info = {};
  info.cbSize = sizeof info;
  const std::wstring wide_id = Widen(instance_id);
  // Opening by ID can add a known device that the present-only list left out, which is why its
  // presence is asked separately below. SetupAPI needs info.cbSize set before this call.
  if (!SetupDiOpenDeviceInfoW(raw, wide_id.c_str(), nullptr, 0, &info)) {
    const DWORD code = GetLastError();
    // An unknown ID and a malformed one both mean that no device matches. Other errors are
    // reported on err with their reason, though the exit code is 2 either way.
    if (code != ERROR_NO_SUCH_DEVINST && code != ERROR_INVALID_DEVINST_NAME) {
      err << program << ": SetupDiOpenDeviceInfo " << instance_id << ": " << SystemMessage(code)
          << "\n";
      return kDevconFailed;
    }
    return ReportNotFound(out);
  }
  // The device is known but unplugged: the device console looks at present devices only.
  if (!Present(info.DevInst)) {
    return ReportNotFound(out);
  }
  const std::string name = InstanceIdOf(raw, &info, instance_id);

  SP_PROPCHANGE_PARAMS change = {};
  // This is the size of the header alone; the size of the whole structure is passed to the call
  // below.
  change.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  change.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  change.StateChange = DICS_PROPCHANGE;
  // Together with HwProfile 0 this means the current hardware profile.
  change.Scope = DICS_FLAG_CONFIGSPECIFIC;
  change.HwProfile = 0;
  // Attaches the request to this device in the set. The class installer reads it from there, so
  // this has to come before SetupDiCallClassInstaller.
  if (!SetupDiSetClassInstallParamsW(raw, &info, &change.ClassInstallHeader, sizeof change)) {
    err << program << ": SetupDiSetClassInstallParams " << name << ": "
        << SystemMessage(GetLastError()) << "\n";
    return ReportRestart(out, name, RestartOutcome::kFailed);
  }
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, raw, &info)) {
    err << program << ": SetupDiCallClassInstaller " << name << ": "
        << SystemMessage(GetLastError()) << "\n";
    return ReportRestart(out, name, RestartOutcome::kFailed);
  }
  SP_DEVINSTALL_PARAMS_W params = {};
  params.cbSize = sizeof params;
  // The installer leaves its reboot request in the device's install parameters, so they are read
  // only after it has run. Either flag turns the result into exit code 1.
  const bool reboot = SetupDiGetDeviceInstallParamsW(raw, &info, &params) &&
                      (params.Flags & (DI_NEEDREBOOT | DI_NEEDRESTART)) != 0;
  return ReportRestart(out, name,
                       reboot ? RestartOutcome::kNeedsReboot : RestartOutcome::kRestarted);
}

}  // namespace kvtools
