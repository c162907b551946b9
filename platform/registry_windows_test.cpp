/*
 * Runs RegistryStore against the real registry, once below each root key named at the suite's
 * instantiation. The fixture builds a small tree with direct Windows calls, so the store's reads
 * are checked against data it did not write itself, and deletes the tree after each test. Expected
 * failures are given as plain Windows error numbers. The last test stands outside the fixture,
 * because it needs neither a root parameter nor a test key.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <random>

#include "platform/windows_text.h"

namespace platform {
namespace KV_UNITY_ID {

// A fresh test key in the real (Wine) registry, shaped like the network adapter class key,
// removed with everything below it afterwards.
class NativeRegistry : public ::testing::TestWithParam<const char*> {
 protected:
  // Leaves two subkeys, "0000" and "0001", each with two strings, and one number in "0001". The
  // store is opened last, and `key_` then names the parent of both.
  void SetUp() override {
    root_ =
        std::string(GetParam()) == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // The random number keeps runs that overlap, or that left a key behind, out of each other's
    // way.
    sub_ = "Software\\KvPlatformTest-" + std::to_string(std::random_device{}());
    path_ = std::string(GetParam()) + "\\" + sub_;
    MakeKey("0000", "KVX_TEST_A", "1");
    MakeKey("0001", "KVX_TEST_B", "0");
    const DWORD flags = 7;
    // Create opens a key that is already there, so this adds to the "0001" made above.
    HKEY key = Create("0001");
    ::RegSetValueExW(key, L"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags),
                     sizeof flags);
    ::RegCloseKey(key);
    ASSERT_TRUE(RegistryStore::Open(HostEnvironment{}, store_).ok());
    ASSERT_TRUE(store_.OpenKey(path_, key_).ok());
  }
  // Removes the subkeys along with the key, which a plain key delete would refuse to do while they
  // exist.
  void TearDown() override { ::RegDeleteTreeW(root_, WideFromUtf8(sub_).c_str()); }

  // Makes the missing parents on the way, so the first call also creates `sub_` itself. Returns
  // null on failure; otherwise the caller closes the key.
  HKEY Create(const std::string& child) {
    HKEY key = nullptr;
    ::RegCreateKeyExW(root_, WideFromUtf8(sub_ + "\\" + child).c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
  }
  void MakeKey(const std::string& child, const std::string& componentId,
               const std::string& suspend) {
    HKEY key = Create(child);
    ASSERT_NE(key, nullptr);
    SetString(key, "ComponentId", componentId);
    SetString(key, "*SelectiveSuspend", suspend);
    ::RegCloseKey(key);
  }
  // Stores the NUL with the text, as the + 1 in the size shows. The buffer sizes expected in the
  // reads below depend on that.
  static void SetString(HKEY key, const std::string& name, const std::string& value) {
    const std::wstring data = WideFromUtf8(value);
    ::RegSetValueExW(key, WideFromUtf8(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }

  HKEY root_ = nullptr;
  std::string sub_;
  std::string path_;
  RegistryStore store_;
  RegKey key_;
};

TEST_P(NativeRegistry, EnumeratesSubkeysWithWindowsCodes) {
  std::uint32_t count = 0;
  ASSERT_TRUE(store_.CountSubKeys(key_, count).ok());
  EXPECT_EQ(count, 2u);
  std::string name;
  ASSERT_TRUE(store_.EnumSubKey(key_, 0, 256, name).ok());
  EXPECT_EQ(name, "0000");
  ASSERT_TRUE(store_.EnumSubKey(key_, 1, 256, name).ok());
  EXPECT_EQ(name, "0001");
  // Indexes start at 0, so with two subkeys index 2 is past the end: 259 is ERROR_NO_MORE_ITEMS.
  EXPECT_EQ(store_.EnumSubKey(key_, 2, 256, name).value(), 259u);
  // "0000" needs 5 characters with its NUL; 234 is ERROR_MORE_DATA.
  EXPECT_EQ(store_.EnumSubKey(key_, 0, 4, name).value(), 234u);  // no room for the NUL
  EXPECT_TRUE(store_.file().empty());
}

// One read and its outcome: `code` 0 means success, and `text` is what `value` must hold
// afterwards, which stays empty when the read fails.
struct ReadCase {
  const char* name;
  const char* subkey;
  const char* value;
  std::size_t bufferSize;
  std::uint32_t code;
  const char* text;
};

// "KVX_TEST_A" has 10 characters, so 11 is the smallest buffer that takes it and 10 must give 234.
// The number in "Flags" gives 1630, ERROR_UNSUPPORTED_TYPE, although the buffer has plenty of
// room.
const ReadCase kReads[] = {
    {"String", "0000", "ComponentId", 128, 0, "KVX_TEST_A"},
    {"NameCaseIgnored", "0000", "componentid", 128, 0, "KVX_TEST_A"},
    {"ExactFitWithNul", "0000", "ComponentId", 11, 0, "KVX_TEST_A"},
    {"NoRoomForNul", "0000", "ComponentId", 10, 234, ""},
    {"MissingValue", "0000", "Nothing", 128, 2, ""},
    {"NotAString", "0001", "Flags", 128, 1630, ""},
};

TEST_P(NativeRegistry, ReadsStringsWithWindowsCodes) {
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.name);
    RegKey sub;
    ASSERT_TRUE(store_.OpenSubKey(key_, c.subkey, sub).ok());
    // Fresh for each case, so that text from an earlier read cannot pass for this one's.
    std::string value;
    const RegStatus st = store_.ReadString(sub, c.value, c.bufferSize, value);
    EXPECT_EQ(st.value(), c.code) << st.detail;
    EXPECT_EQ(value, c.text);
  }
}

TEST_P(NativeRegistry, MissingKeyIsNotFound) {
  RegKey sub;
  const RegStatus st = store_.OpenSubKey(key_, "0002", sub);
  EXPECT_EQ(st.value(), 2u);
  EXPECT_NE(st.detail.find("0002"), std::string::npos) << st.detail;
  // An unknown root never reaches Windows, yet it must give the same code as a missing key.
  EXPECT_EQ(store_.OpenKey("HKEY_NOWHERE\\Software", sub).value(), 2u);
}

// A write goes to the registry itself: another reader sees it.
TEST_P(NativeRegistry, WrittenStringIsInTheRegistry) {
  RegKey sub;
  ASSERT_TRUE(store_.OpenSubKey(key_, "0000", sub).ok());
  ASSERT_TRUE(store_.WriteString(sub, "*SelectiveSuspend", "0").ok());
  ASSERT_TRUE(store_.WriteString(sub, "NewValue", "caf\xc3\xa9").ok());
  RegistryStore other;
  ASSERT_TRUE(RegistryStore::Open(HostEnvironment{}, other).ok());
  std::string value;
  // A buffer of 2 is just enough for "0" and its NUL.
  ASSERT_TRUE(other.ReadString(sub, "*SelectiveSuspend", 2, value).ok());
  EXPECT_EQ(value, "0");
  ASSERT_TRUE(other.ReadString(sub, "NewValue", 128, value).ok());
  // The last character is two bytes in UTF-8 but one unit in UTF-16, so this covers the conversion
  // both ways.
  EXPECT_EQ(value, "caf\xc3\xa9");
  // Built from a path by hand, since OpenSubKey would already refuse the missing key and the write
  // would not be tried.
  RegKey missing{path_ + "\\0009"};
  EXPECT_EQ(store_.WriteString(missing, "x", "y").value(), 2u);
}

// Creating keys below HKEY_LOCAL_MACHINE normally needs administrator rights on Windows.
INSTANTIATE_TEST_SUITE_P(Roots, NativeRegistry,
                         ::testing::Values("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"));

// The station's registry file never stands in for the system registry.
TEST(NativeRegistryOpen, IgnoresTheStation) {
  HostEnvironment env;
  // A folder that is not expected to exist: the system's own keys must still open with it set.
  env.kvlSim = "Z:\\nonexistent-station";
  RegistryStore store;
  ASSERT_TRUE(RegistryStore::Open(env, store).ok());
  RegKey machine;
  EXPECT_TRUE(store.OpenKey(kLocalMachine, machine).ok());
  RegKey software;
  EXPECT_TRUE(store.OpenSubKey(machine, "SOFTWARE", software).ok());
}

}  // namespace KV_UNITY_ID
}  // namespace platform
