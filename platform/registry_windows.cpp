/*
 * Serves RegistryStore's native calls from the Windows system registry. Only a key's path is kept
 * between calls, so each call that works on a key opens it anew through KeyHandle, does its work
 * and closes it on return. Names and values are converted from UTF-8 to UTF-16 on the way in and
 * back on the way out. A failing Windows call ends in Failed, which carries the Windows code into
 * the status, and the output arguments are set only on success.
 */
#include "platform/registry.h"

#include <windows.h>

#include <array>

#include "platform/ascii_case.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

struct RootKey {
  std::string_view name;
  HKEY key;
};

// Built on first use and shared afterwards. Only these full names are known: a short form such as
// HKLM ends as kNotFound in KeyHandle::Open.
const std::array<RootKey, 4>& RootKeys() {
  static const std::array<RootKey, 4> roots{{
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
  }};
  return roots;
}

// The code goes into the status unchanged, so callers can compare it with Windows' own numbers,
// such as 2 for a missing key or value.
RegStatus Failed(LONG code, const std::string& what) {
  return {static_cast<RegResult>(code), 0, what + ": " + SystemMessage(static_cast<DWORD>(code))};
}

// An open key of the system registry, closed with the object.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  // A copy would close the same handle a second time.
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;

  // `path` is "<root key>\<subkey>" or a root key alone.
  RegStatus Open(std::string_view path, REGSAM access) {
    // Only the first backslash splits: "HKEY_USERS\A\B" gives "HKEY_USERS" and "A\B". Without one,
    // `slash` is npos, substr takes the whole path as the root name, and the empty subkey opens
    // the root key itself.
    const std::size_t slash = path.find('\\');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view subkey =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const RootKey& root : RootKeys()) {
      if (EqualsNoCase(root.name, rootName)) {
        const LONG rc = ::RegOpenKeyExW(root.key, WideFromUtf8(subkey).c_str(), 0, access, &key_);
        if (rc != ERROR_SUCCESS) {
          // Keeps the destructor from closing whatever a failed open left in the handle.
          key_ = nullptr;
          return Failed(rc, "key " + std::string(path));
        }
        return {};
      }
    }
    return {RegResult::kNotFound, 0, "key " + std::string(path) + ": no such root key"};
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string ValueWhat(const RegKey& key, std::string_view name) {
  return "value \"" + std::string(name) + "\" in " + key.path;
}

}  // namespace

// The environment is not looked at and nothing can fail here: a missing key or missing rights show
// up in the later calls. Whatever `out` held before is replaced.
RegStatus RegistryStore::Open(const HostEnvironment&, RegistryStore& out) {
  RegistryStore native;
  native.native_ = true;
  out = std::move(native);
  return {};
}

// Opens the key only to prove that it exists and can be read, then lets the handle go. A key
// deleted later is therefore reported by the next call that uses it.
RegStatus RegistryStore::NativeOpenKey(std::string_view path, RegKey& out) const {
  KeyHandle key;
  if (RegStatus st = key.Open(path, KEY_READ); !st.ok()) {
    return st;
  }
  out.path = path;
  return {};
}

RegStatus RegistryStore::NativeCountSubKeys(const RegKey& key, std::uint32_t& count) const {
  KeyHandle open;
  if (RegStatus st = open.Open(key.path, KEY_READ); !st.ok()) {
    return st;
  }
  DWORD subKeys = 0;
  const LONG rc = ::RegQueryInfoKeyW(open.get(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) {
    return Failed(rc, "key " + key.path);
  }
  count = subKeys;
  return {};
}

// `bufferChars` is the caller's buffer with its NUL, as RegEnumKeyExW counts it.
RegStatus RegistryStore::NativeEnumSubKey(const RegKey& key, std::uint32_t index,
                                          std::size_t bufferChars, std::string& name) const {
  KeyHandle open;
  if (RegStatus st = open.Open(key.path, KEY_READ); !st.ok()) {
    return st;
  }
  std::wstring buffer(bufferChars, L'\0');
  // In: the room in characters, NUL included. Out: the name's length without the NUL, which is why
  // `name` is cut at `length` below.
  DWORD length = static_cast<DWORD>(bufferChars);
  const LONG rc = ::RegEnumKeyExW(open.get(), index, buffer.data(), &length, nullptr, nullptr,
                                  nullptr, nullptr);
  if (rc != ERROR_SUCCESS) {
    return Failed(rc, "subkey " + std::to_string(index) + " of " + key.path);
  }
  name = Utf8FromWide(std::wstring_view(buffer.data(), length));
  return {};
}

// The registry keeps strings as UTF-16: `bufferSize` counts its units, the NUL included, so a
// string of `bufferSize` characters or more does not fit (ERROR_MORE_DATA).
RegStatus RegistryStore::NativeReadString(const RegKey& key, std::string_view name,
                                          std::size_t bufferSize, std::string& value) const {
  KeyHandle open;
  if (RegStatus st = open.Open(key.path, KEY_QUERY_VALUE); !st.ok()) {
    return st;
  }
  const std::wstring wideName = WideFromUtf8(name);
  DWORD type = REG_NONE;
  DWORD bytes = 0;
  // With no data buffer this call only reports the type, so a value of another type is told apart
  // from a string that is too long.
  LONG rc = ::RegQueryValueExW(open.get(), wideName.c_str(), nullptr, &type, nullptr, &bytes);
  if (rc != ERROR_SUCCESS) {
    return Failed(rc, ValueWhat(key, name));
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    // REG_EXPAND_SZ passes as a string too, but its %NAME% parts come back unexpanded.
    return Failed(ERROR_UNSUPPORTED_TYPE, ValueWhat(key, name) + " is not a string");
  }
  std::wstring buffer(bufferSize, L'\0');
  bytes = static_cast<DWORD>(bufferSize * sizeof(wchar_t));
  rc = ::RegQueryValueExW(open.get(), wideName.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  if (rc != ERROR_SUCCESS) {
    return Failed(rc, ValueWhat(key, name));
  }
  // For "KVX_TEST_A" stored with its NUL, 22 bytes give 11 units, and the loop brings them down to
  // 10.
  std::size_t units = bytes / sizeof(wchar_t);
  while (units > 0 && buffer[units - 1] == L'\0') {
    --units;  // the stored NUL, when the writer kept it
  }
  // Reached when the value was stored without a NUL: 10 characters fill a buffer of 10 and the
  // call succeeds, yet a NUL would not fit. With the NUL stored, the call itself has already
  // failed.
  if (units >= bufferSize) {
    return Failed(ERROR_MORE_DATA, ValueWhat(key, name));  // no room left for the NUL
  }
  value = Utf8FromWide(std::wstring_view(buffer.data(), units));
  return {};
}

// Opens the key without creating it, so writing below a missing key fails with code 2. A missing
// value is created, and an existing one becomes REG_SZ whatever its type was.
RegStatus RegistryStore::NativeWriteString(const RegKey& key, std::string_view name,
                                           std::string_view value) {
  KeyHandle open;
  if (RegStatus st = open.Open(key.path, KEY_SET_VALUE); !st.ok()) {
    return st;
  }
  // The size passed below is in bytes and counts the NUL: "0" is stored as 2 units, 4 bytes.
  const std::wstring data = WideFromUtf8(value);
  const LONG rc = ::RegSetValueExW(open.get(), WideFromUtf8(name).c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) {
    return Failed(rc, ValueWhat(key, name));
  }
  return {};
}

}  // namespace platform
