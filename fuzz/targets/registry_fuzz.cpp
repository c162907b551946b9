// The registry store over a REGEDIT4 file: every key reads and enumerates, and a write changes the
// one value it names and nothing else the file holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_support.h"
#include "platform/ascii_case.h"
#include "platform/registry.h"
#include "platform/whole_file.h"

namespace {

constexpr std::string_view kWrittenName = "KvFuzzValue";
// The backslash and the quotes need escaping in REGEDIT4 text, so reading this value back tests
// both escaping and unescaping.
constexpr std::string_view kWrittenValue = "C:\\Fuzz \"quoted\" value";
// Bounds the look-ups per input; value lines after the first 256 are neither read before the write
// nor compared after it.
constexpr size_t kMaxReads = 256;

// The outcome of one look-up, failures included: the result code is kept so that a value that
// could not be read before the write must fail the same way afterwards.
struct Read {
  std::string key;
  std::string name;
  platform::RegResult code;
  std::string value;
};

// Every value the file names, read through the store.
std::vector<Read> ReadAll(const platform::RegistryStore& store, const platform::RegText& text) {
  std::vector<Read> reads;
  std::string key;
  for (const platform::RegLine& line : text.lines) {
    if (reads.size() >= kMaxReads) {
      break;
    }
    if (line.kind == platform::RegLineKind::kKey) {
      // Value lines carry no key of their own; they belong to the last key line above them.
      key = line.key;
    } else if (line.kind == platform::RegLineKind::kValue) {
      Read read{key, line.name, platform::RegResult::kOk, {}};
      platform::RegKey open;
      read.code = store.OpenKey(key, open).code;
      // When the key does not open, its code stands as the result and the value stays empty.
      if (read.code == platform::RegResult::kOk) {
        read.code = store.ReadString(open, line.name, 1 << 16, read.value).code;
      }
      reads.push_back(read);
    }
  }
  return reads;
}

// Walks the subkeys depth first, opening each by the name just enumerated. The root is depth 0 and
// the loop stops at depth 8, so keys there are counted but not entered, which bounds the recursion
// on deeply nested input.
void EnumerateFrom(const platform::RegistryStore& store, const platform::RegKey& key, int depth) {
  std::uint32_t count = 0;
  store.CountSubKeys(key, count);
  for (std::uint32_t i = 0; i < count && depth < 8; ++i) {
    std::string name;
    fuzz::Require(store.EnumSubKey(key, i, 1 << 16, name).ok(), "a counted subkey enumerates");
    platform::RegKey child;
    fuzz::Require(store.OpenSubKey(key, name, child).ok(), "an enumerated subkey opens");
    EnumerateFrom(store, child, depth + 1);
  }
}

// Compares without regard to case, so an existing "kvfuzzvalue" under the target key also counts
// as the value being written.
bool IsWrittenValue(const Read& read, std::string_view key) {
  return platform::EqualsNoCase(read.key, key) && platform::EqualsNoCase(read.name, kWrittenName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile file("registry.reg");
  file.Write(data, size);
  platform::RegistryStore store;
  if (!platform::RegistryStore::Load(file.path(), store).ok()) {
    return 0;
  }
  platform::RegText text;
  platform::RegParseError error;
  // Parsed a second time because ReadAll and the choice of the target key need the file's lines.
  fuzz::Require(platform::ParseRegText(fuzz::AsText(data, size), text, error),
                "the store reads what the text reader reads");
  // Must be taken before WriteString, as it is the reference for the comparison at the end.
  const std::vector<Read> before = ReadAll(store, text);

  platform::RegKey root;
  fuzz::Require(store.OpenKey(platform::kLocalMachine, root).ok(), "the root key opens");
  EnumerateFrom(store, root, 0);

  // The first key line of the file is the one written to; an input with no key line, or whose
  // first key does not open, ends without a write.
  std::string target;
  for (const platform::RegLine& line : text.lines) {
    if (line.kind == platform::RegLineKind::kKey) {
      target = line.key;
      break;
    }
  }
  platform::RegKey key;
  if (target.empty() || !store.OpenKey(target, key).ok()) {
    return 0;
  }
  const platform::RegStatus written = store.WriteString(key, kWrittenName, kWrittenValue);
  if (!written.ok()) {
    // Only a file whose last value goes on past its end refuses a write; it stays as it was.
    fuzz::Require(written.code == platform::RegResult::kMalformed, "a string value writes");
    std::string now;
    std::string ignored;
    fuzz::Require(platform::ReadWholeFile(file.path(), now, ignored) == platform::FileRead::kOk &&
                      now == fuzz::AsText(data, size),
                  "a refused write leaves the file as it was");
    return 0;
  }
  std::string value;
  fuzz::Require(store.ReadString(key, kWrittenName, 1 << 16, value).ok() && value == kWrittenValue,
                "a written value reads back");

  // A second store loaded from disk shows what the write left in the file, not what the first
  // store holds in memory.
  platform::RegistryStore reloaded;
  fuzz::Require(platform::RegistryStore::Load(file.path(), reloaded).ok(),
                "the written file reads again");
  for (const Read& old : before) {
    if (IsWrittenValue(old, key.path)) {
      continue;
    }
    platform::RegKey open;
    // Follows the same steps as ReadAll, open and then read, so code and value compare like for
    // like.
    Read now{old.key, old.name, reloaded.OpenKey(old.key, open).code, {}};
    if (now.code == platform::RegResult::kOk) {
      now.code = reloaded.ReadString(open, old.name, 1 << 16, now.value).code;
    }
    fuzz::Require(now.code == old.code && now.value == old.value,
                  "a write leaves every other value as it was");
  }
  return 0;
}
