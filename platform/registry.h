#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_profile.h"
#include "platform/regedit_file.h"

namespace platform {

// Outcomes of the registry operations, numbered as the Windows system error codes the registry
// calls return, so that a "retCode = %x" message reads as it would there.
enum class RegResult : std::uint32_t {
  kOk = 0,
  kNotFound = 2,           // no such key or value; no store at all
  kInvalidParameter = 87,  // a value a REGEDIT4 string cannot hold (line break, NUL)
  kMoreData = 234,         // longer than the caller's buffer
  kNoMoreItems = 259,      // subkey index past the last subkey
  kMalformed = 1009,       // the store file has a line we cannot read
  kUnreadable = 1012,      // the store file (or the host profile naming it) cannot be read
  kWriteFailed = 1013,     // the store file could not be replaced
  kWrongType = 1630,       // the value is not a string (dword:, hex:, ...)
};

struct RegStatus {
  RegResult code = RegResult::kOk;
  std::size_t line = 0;  // kMalformed: the 1-based line of the store file
  std::string detail;    // what went wrong, naming the file; empty on success

  bool ok() const { return code == RegResult::kOk; }
  std::uint32_t value() const { return static_cast<std::uint32_t>(code); }
};

inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";

// An open key: its full path as the store spells it. It holds no reference to the store.
struct RegKey {
  std::string path;
};

// A REGEDIT4 text file standing in for the Windows registry. Key paths and value names match
// without regard to letter case. Reads answer from the file as loaded; every write re-reads the
// file, changes the one value and replaces the file atomically, keeping all other lines as they
// were, so that changes made meanwhile by another process are not lost.
class RegistryStore {
 public:
  // Linux edition: the store of the emulated host, <station>/<registry of the host profile>.
  // Without a station directory there is no registry (kNotFound); an unreadable host profile
  // gives kUnreadable. Windows edition: the system's own registry (file() is then empty), the
  // results the Windows error codes its calls return; key paths start with a root key's full
  // name (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CLASSES_ROOT).
  static RegStatus Open(const HostEnvironment& env, RegistryStore& out);
  static RegStatus Load(const std::filesystem::path& file, RegistryStore& out);

  const std::filesystem::path& file() const { return file_; }

  // Opens a key by its full path ("HKEY_LOCAL_MACHINE\SYSTEM\..."). A key exists when the file
  // names it or a key below it. kLocalMachine itself always opens.
  RegStatus OpenKey(std::string_view path, RegKey& out) const;
  // Opens a key below `parent`; `relative` may name several levels ("SYSTEM\CurrentControlSet").
  RegStatus OpenSubKey(const RegKey& parent, std::string_view relative, RegKey& out) const;

  // Direct subkeys, in the order the file first names them.
  RegStatus CountSubKeys(const RegKey& key, std::uint32_t& count) const;
  // The name of subkey `index` (from 0). Buffer sizes count the terminating NUL, as the Windows
  // calls do: a name of `bufferChars` characters or more gives kMoreData.
  RegStatus EnumSubKey(const RegKey& key, std::uint32_t index, std::size_t bufferChars,
                       std::string& name) const;

  // A string value; `bufferSize` is the caller's buffer in bytes, so a value of `bufferSize`
  // bytes or more gives kMoreData. When the file sets a value twice, the last one counts. The
  // Windows registry holds UTF-16: there `bufferSize` counts UTF-16 units, and a value that is
  // not a string (REG_SZ, REG_EXPAND_SZ) gives kWrongType.
  RegStatus ReadString(const RegKey& key, std::string_view name, std::size_t bufferSize,
                       std::string& value) const;
  // Sets a string value, creating it (and the key's section) when missing.
  RegStatus WriteString(const RegKey& key, std::string_view name, std::string_view value);

 private:
  struct Node {
    std::string path;                   // as the file first spells it
    std::vector<std::size_t> sections;  // its key lines
    std::vector<std::size_t> children;  // node indexes, in order of first appearance
    std::vector<std::size_t> values;    // its value lines, in file order
  };

  static RegStatus Parse(const std::filesystem::path& file, std::string_view content,
                         RegistryStore& out);
  void BuildIndex();
  std::size_t AddNode(std::string_view path);
  const Node* FindNode(std::string_view path) const;
  const RegLine* FindValue(const Node& node, std::string_view name) const;
  RegStatus NotFound(std::string_view what) const;
  void SetValueLine(const Node& node, std::string_view name, std::string_view value);
  void InsertLine(std::size_t at, std::string text);

#ifdef _WIN32
  // The system registry behind the same operations (registry_windows.cpp).
  RegStatus NativeOpenKey(std::string_view path, RegKey& out) const;
  RegStatus NativeCountSubKeys(const RegKey& key, std::uint32_t& count) const;
  RegStatus NativeEnumSubKey(const RegKey& key, std::uint32_t index, std::size_t bufferChars,
                             std::string& name) const;
  RegStatus NativeReadString(const RegKey& key, std::string_view name, std::size_t bufferSize,
                             std::string& value) const;
  RegStatus NativeWriteString(const RegKey& key, std::string_view name, std::string_view value);
#endif

  bool native_ = false;  // the system registry rather than a file (Windows edition only)
  std::filesystem::path file_;
  RegText text_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, std::size_t> byPath_;  // lower-case path -> node
};

}  // namespace platform
