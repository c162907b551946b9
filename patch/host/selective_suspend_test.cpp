/*
 * Runs DisableSelectiveSuspend on registry stores written as REGEDIT4 text into a test host's
 * directory, then reads the file back to see what was changed. Most checks compare the whole file
 * or the whole log, so an unwanted edit or message shows as well. The last test covers the adapter
 * table that decides which driver instances are touched.
 */
#include "patch/host/selective_suspend.h"

#include <gtest/gtest.h>

#include "patch/host/supported_adapters.h"
#include "platform/file_size_limit.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

// `text` with every "%C" replaced by the network adapter class key.
std::string WithClass(const std::string& text) {
  const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kNetAdapterClassKey;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // At the last character only one character is left to compare, so a lone percent sign there is
    // copied as it is. After a match the extra step skips the C, and the loop's own step moves
    // past the pair.
    if (text.compare(i, 2, "%C") == 0) {
      out += key;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Driver instances of every kind: supported adapters with the setting on (0000 our gigabit
// adapter, 0002 in upper case with a longer ID, 0006 a partner adapter), a foreign adapter with
// it on (0001), supported adapters with it off or without it (0003, 0004), an instance without
// a ComponentId (0005).
const std::string kStore = WithClass(
    "REGEDIT4\r\n"
    "\r\n"
    "[%C]\r\n"
    "\"Class\"=\"Net\"\r\n"
    "\r\n"
    "[%C\\0000]\r\n"
    "\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3330\"\r\n"
    "\"*SelectiveSuspend\"=\"1\"\r\n"
    "\"DriverDesc\"=\"Korvane USB GbE Family Controller\"\r\n"
    "\r\n"
    "[%C\\0001]\r\n"
    "\"ComponentId\"=\"pci\\\\ven_e7b4&dev_0c3b\"\r\n"
    "\"*SelectiveSuspend\"=\"1\"\r\n"
    "\r\n"
    "[%C\\0002]\r\n"
    "; 2.5G adapter on the front port\r\n"
    "\"ComponentId\"=\"USB\\\\VID_3A7E&PID_3360&REV_3000\"\r\n"
    "\"*SelectiveSuspend\"=\"1\"\r\n"
    "\r\n"
    "[%C\\0003]\r\n"
    "\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3320\"\r\n"
    "\"*SelectiveSuspend\"=\"0\"\r\n"
    "\r\n"
    "[%C\\0004]\r\n"
    "\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3330\"\r\n"
    "\r\n"
    "[%C\\0005]\r\n"
    "\"*SelectiveSuspend\"=\"1\"\r\n"
    "\r\n"
    "[%C\\0006]\r\n"
    "\"ComponentId\"=\"usb\\\\vid_2f6b&pid_0601\"\r\n"
    "\"*SelectiveSuspend\"=\"1\"\r\n");

// kStore after the repair: the three supported instances that had it on now have it off.
std::string Repaired() {
  std::string text = kStore;
  // Each piece runs from the component ID to the opening quote of the setting, so the position
  // just after it is the \"1\" to change. Including the setting's name keeps instance 0004, which
  // has the first ID but no setting, from matching. When kStore changes, the pieces must still
  // occur in it.
  for (const char* id : {"usb\\\\vid_3a7e&pid_3330\"\r\n\"*SelectiveSuspend\"=\"",
                         "PID_3360&REV_3000\"\r\n\"*SelectiveSuspend\"=\"",
                         "pid_0601\"\r\n\"*SelectiveSuspend\"=\""}) {
    const size_t at = text.find(id) + std::string(id).size();
    text[at] = '0';
  }
  return text;
}

// Reads the same file that the tests write through the host, so the result is what the code under
// test left on disk.
std::string ReadStore(const TestHost& host) {
  return ReadWholeFile((host.dir() / "registry.reg").string());
}

// The comparison is byte for byte: the comment line in instance 0002, the line ends and the
// upper-case ID must survive the rewrite. The first call returns false because it changed
// something, the second true because all is off.
TEST(SelectiveSuspend, SupportedInstancesAreSwitchedOffAndNothingElseChanges) {
  TestHost host;
  host.Write("registry.reg", kStore);
  TestContext context;
  StdoutCapture console;
  EXPECT_FALSE(DisableSelectiveSuspend(context.get(), host.env()));
  EXPECT_EQ(ReadStore(host), Repaired());
  // The next run finds nothing left to do.
  EXPECT_TRUE(DisableSelectiveSuspend(context.get(), host.env()));
  EXPECT_EQ(ReadStore(host), Repaired());
  EXPECT_EQ(console.Text(), "") << "quiet at the default level";
}

TEST(SelectiveSuspend, TracesFollowEveryInstance) {
  TestHost host;
  host.Write("registry.reg", kStore);
  TestContext context;
  context->DbgMsgLevel |= DBG_TRACE;
  StdoutCapture console;
  EXPECT_FALSE(DisableSelectiveSuspend(context.get(), host.env()));
  // The numbers in brackets start at 1, so (1) is instance 0000. Instances 0001, 0003 and 0004
  // leave no line after their name: the first is not supported, the others have nothing to switch
  // off. The instances after the first change are still visited.
  EXPECT_EQ(context.Log(),
            "DisableSelectiveSuspend ====>\n"
            "cSubKeys = 7\n"
            "(1) 0000\n"
            "Disable SelectiveSuspend...\n"
            "(2) 0001\n"
            "(3) 0002\n"
            "Disable SelectiveSuspend...\n"
            "(4) 0003\n"
            "(5) 0004\n"
            "(6) 0005\n"
            "Can not find ComponentId. retCode = 2\n"
            "(7) 0006\n"
            "Disable SelectiveSuspend...\n"
            "<==== DisableSelectiveSuspend\n");
  EXPECT_EQ(console.Text(), context.Log());
}

TEST(SelectiveSuspend, HostsWithNothingToSwitchOffGoOn) {
  struct Case {
    const char* name;
    const char* store;  // nullptr: no store file
  };
  const Case cases[] = {
      {"every instance off",
       "REGEDIT4\r\n\r\n[%C\\0000]\r\n"
       "\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3330\"\r\n"
       "\"*SelectiveSuspend\"=\"0\"\r\n"},
      {"no instances", "REGEDIT4\r\n\r\n[%C]\r\n"},
      {"a station without a registry store", nullptr},
  };
  for (const Case& c : cases) {
    TestHost host;
    if (c.store != nullptr) {
      host.Write("registry.reg", WithClass(c.store));
    }
    TestContext context;
    StdoutCapture console;
    EXPECT_TRUE(DisableSelectiveSuspend(context.get(), host.env())) << c.name;
    if (c.store != nullptr) {
      // A run with nothing to do must leave the file as it was, not merely equal in meaning.
      EXPECT_EQ(ReadStore(host), WithClass(c.store)) << c.name;
    }
  }
  // A Linux host without a station has no registry at all.
  TempDir work;
  // Only the current directory is set here, and it is a temporary one rather than the directory
  // the tests run in.
  platform::HostEnvironment noStation;
  noStation.currentDir = work.Path();
  TestContext context;
  EXPECT_TRUE(DisableSelectiveSuspend(context.get(), noStation));
}

// Returning false keeps the caller from going on when the settings are unknown. The codes are
// printed in hexadecimal, so 3f1 is 1009. The malformed store lacks the closing bracket of its key
// line.
TEST(SelectiveSuspend, AClassKeyThatCannotBeReadCountsAsAChange) {
  struct Case {
    const char* name;
    const char* store;
    const char* message;
  };
  const Case cases[] = {
      {"no class key", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane]\r\n",
       "Error RegOpenKey DRIVER_KEY!!! retCode = 2\n"},
      {"malformed store", "REGEDIT4\r\n\r\n[%C\\0000\r\n",
       "Error RegOpenKey DRIVER_KEY!!! retCode = 3f1\n"},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.Write("registry.reg", WithClass(c.store));
    TestContext context;
    // Trace stays off, so the detail text that follows the error at that level is not in the log
    // and the message can be compared exactly.
    context->DbgMsgLevel |= DBG_INFO;
    StdoutCapture console;
    EXPECT_FALSE(DisableSelectiveSuspend(context.get(), host.env())) << c.name;
    EXPECT_EQ(context.Log(), c.message) << c.name;
    EXPECT_EQ(ReadStore(host), WithClass(c.store)) << c.name;
  }
}

TEST(SelectiveSuspend, AFailedWriteIsReportedAndEndsTheRunLikeAChange) {
  TestHost host;
  host.Write("registry.reg", kStore);
  TestContext context;
  context->DbgMsgLevel |= DBG_INFO;
  StdoutCapture console;
  {
    // Room for the messages, not for the store.
    platform::testing::FileSizeLimit full(kStore.size() / 2);
    EXPECT_FALSE(DisableSelectiveSuspend(context.get(), host.env()));
  }
  // A failed write must leave the old store whole, not cut short at the limit.
  EXPECT_EQ(ReadStore(host), kStore);
  const std::string failure = "Error RegSetValue SelectiveSuspend!!! retCode = 3f5 \n";
  // One message for each of the three supported instances with the setting on: a failure at the
  // first does not keep the others from being tried.
  EXPECT_EQ(context.Log(), failure + failure + failure);
}

// The result is the table's own lower-case entry, not the ID that was passed in, and anything
// after the prefix, such as a revision, is ignored.
TEST(SupportedAdapters, PrefixesMatchWithoutRegardToLetterCase) {
  struct Case {
    const char* componentId;
    const char* entry;  // empty: not supported
  };
  const Case cases[] = {
      {"usb\\vid_3a7e&pid_3330", "usb\\vid_3a7e&pid_3330"},
      {"USB\\VID_3A7E&PID_3330", "usb\\vid_3a7e&pid_3330"},
      {"USB\\VID_3A7E&PID_3480&REV_3100&MI_00", "usb\\vid_3a7e&pid_3480"},
      {"usb\\vid_3e13&pid_1050", "usb\\vid_3e13&pid_1050"},
      {"usb\\vid_3a7e&pid_333", ""},  // shorter than every entry
      {"usb\\vid_3a7e&pid_9999", ""},
      {"pci\\ven_3a7e&dev_3330", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindSupportedAdapter(c.componentId), c.entry) << c.componentId;
  }
  // Every entry is a well-formed, distinct hardware-ID prefix.
  for (size_t i = 0; i < kSupportedAdapterIds.size(); ++i) {
    const std::string_view id = kSupportedAdapterIds[i];
    // The length is 8 for \"usb\\vid_\", 4 for the vendor digits, 5 for \"&pid_\" and 4 for the
    // product digits. An empty entry, left when the array is larger than its list, would fail here
    // too.
    EXPECT_EQ(id.size(), 21u) << id;
    EXPECT_TRUE(id.starts_with("usb\\vid_") && id.substr(12, 5) == "&pid_") << id;
    // Comparing with the earlier entries alone covers each pair once.
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(kSupportedAdapterIds[j], id);
    }
  }
}

}  // namespace KV_UNITY_ID
