/*
 * Runs CheckDriverInstall on hosts built for the purpose and checks its return value, the date
 * flag, the PG-mode flag and the text it prints. The table test writes INF files with chosen
 * catalogs and dates, fills one adapter slot and compares the outcome with the row. The other
 * tests cover the trace text, the inbox path, INF files the search must pass over, and hosts
 * without a usable Windows directory. Each run builds its own host and context, so no outcome
 * carries over to the next.
 */
#include "patch/host/driver_install.h"

#include <gtest/gtest.h>

#include <vector>

#include "patch/base/vendor_id.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

// Stands for a partner only by differing from kVendorUsbVendorId; the check takes the partner
// catalogs when this holds and OemIdCheck is 1.
constexpr uint16_t kPartnerVid = 0x2F6B;

// One driver package, written as an INF file into the host's INF folder before the check runs.
struct Package {
  const char* file;
  // Compared exactly, letter case included: KVUX64W7.CAT does not count as kvux64w7.cat and leaves
  // the driver an inbox one.
  const char* catalog;
  // Month/day/year; leading zeros are optional, as 6/1/2016 shows.
  const char* date;
};

// The inputs come first, up to the packages, then the expected outcome. Example: os 7, oemIdCheck
// 1 and driverVersion 0xA0000 give two passes, because 0xA0000 is below 0xA0001; the unified pass
// finds nothing and the per-family pass then finds msu30x64w10.cat.
struct Case {
  const char* name;
  // The version code, not the Windows version: 5 is Windows 7, 6 is 8, 7 is 10. Codes 1 and 8 lie
  // just outside the accepted range of 2 to 7.
  uint32_t os;
  bool win64;
  int32_t family;
  uint16_t vid;
  // 1 selects a partner profile. On code 7 any nonzero value asks for a second pass when the
  // driver is old, but a value other than 1 makes that pass stop the job.
  uint32_t oemIdCheck;
  // Matters only with a nonzero oemIdCheck: 0xA0000 still counts as old, 0xA0001 does not.
  uint32_t driverVersion;
  // Two thresholds apply: any nonzero level is enough with a package from the PG-mode date on,
  // while an inbox driver needs at least 2.
  uint8_t pgModeVer;
  std::vector<Package> packages;
  // False only when the job must stop; a package that is too old still gives true, with dateOk
  // false.
  bool result;
  bool dateOk;
  // Independent of dateOk: a package dated between the oldest date and the PG-mode date is
  // accepted and leaves this at 0.
  uint32_t pgModeApi;
  const char* message;  // in the log; empty: no message expected
};

// clang-format off
const Case kCases[] = {
    {"win7 gigabit, unified package of the first date",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem3.inf", "kvux64w7.cat", "04/27/2015"}}, true, true, 1, ""},
    {"win7 gigabit, unified package too old",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem3.inf", "kvux64w7.cat", "03/01/2015"}}, true, false, 0, ""},
    {"win7 gigabit, the driver has no PG-mode interface",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 0,
     {{"oem3.inf", "kvux64w7.cat", "05/20/2019"}}, true, true, 0, ""},
    {"win7 32-bit takes the x86 catalog",
     5, false, FAMILY_3320, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem1.inf", "kvux64w7.cat", "05/20/2019"}, {"oem2.inf", "kvux86w7.cat", "05/20/2019"}},
     true, true, 1, ""},
    {"an old package does not end the search",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem1.inf", "kvux64w7.cat", "12/31/2014"}, {"oem2.inf", "kvux64w7.cat", "6/1/2016"}},
     true, true, 1, ""},
    {"win8 gigabit, per-family package: date accepted, before PG mode",
     6, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem7.inf", "kvu30x64w8.cat", "02/01/2013"}}, true, true, 0, ""},
    {"win8 2.5G, per-family package from the PG-mode date",
     6, true, FAMILY_3360, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem7.inf", "kvu30x64w8.cat", "04/16/2013"}}, true, true, 1, ""},
    {"winxp 10/100, per-family package before its oldest date",
     2, false, FAMILY_3320, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem0.inf", "netukvle.cat", "03/04/2013"}}, true, false, 0, ""},
    {"partner on win8 finds the partner unified catalog",
     6, true, FAMILY_3330, kPartnerVid, 1, 0x90000, 1,
     {{"oem1.inf", "kvux64w8.cat", "05/20/2019"}, {"oem2.inf", "msux64w8.cat", "05/20/2019"}},
     true, true, 1, ""},
    {"partner on win8 finds the partner per-family catalog",
     6, true, FAMILY_3330, kPartnerVid, 1, 0x90000, 1,
     {{"oem1.inf", "kvu30x64w8.cat", "05/20/2019"}, {"oem2.inf", "msu30x64w8.cat", "05/01/2013"}},
     true, true, 1, ""},
    {"the vendor's own adapter under a partner profile uses the vendor's catalogs",
     6, true, FAMILY_3330, kVendorUsbVendorId, 1, 0x90000, 1,
     {{"oem2.inf", "msux64w8.cat", "05/20/2019"}, {"oem3.inf", "kvux64w8.cat", "05/20/2019"}},
     true, true, 1, ""},
    {"partner on win10 with an old driver tries the per-family packages",
     7, true, FAMILY_3330, kPartnerVid, 1, 0xA0000, 1,
     {{"oem1.inf", "msu30x64w10.cat", "05/20/2019"}}, true, true, 1, ""},
    {"win10 10/100 per-family package keeps its win8 name",
     7, true, FAMILY_3320, kVendorUsbVendorId, 1, 0x90000, 1,
     {{"oem1.inf", "kvu64w8.cat", "05/20/2019"}}, true, true, 1, ""},
    {"partner 10/100 on win10 looks for its own win10 catalog; equal to the oldest date is enough",
     7, true, FAMILY_3320, kPartnerVid, 1, 0x90000, 1,
     {{"oem1.inf", "kvu64w8.cat", "05/20/2019"}, {"oem2.inf", "msu64w10.cat", "02/27/2013"}},
     true, true, 0, ""},
    {"win10, other profile values refuse the per-family pass",
     7, true, FAMILY_3330, kVendorUsbVendorId, 2, 0x90000, 1,
     {{"oem1.inf", "kvu30x64w8.cat", "05/20/2019"}}, false, false, 0, ""},
    {"win10 with a current driver needs one pass only",
     7, true, FAMILY_3330, kVendorUsbVendorId, 2, 0xA0001, 2,
     {{"oem1.inf", "kvu30x64w8.cat", "05/20/2019"}}, true, true, 1,
     " Inbox Driver. Please Update Driver! \n"},
    {"no vendor catalog: an inbox driver",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 2,
     {{"oem1.inf", "foreign.cat", "05/20/2019"}}, true, true, 1,
     " Inbox Driver. Please Update Driver! \n"},
    {"inbox driver without the software PG-mode level",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem1.inf", "foreign.cat", "05/20/2019"}}, true, true, 0,
     " Inbox Driver. Please Update Driver! \n"},
    {"catalog names match in their letter case only",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem1.inf", "KVUX64W7.CAT", "05/20/2019"}}, true, true, 0,
     " Inbox Driver. Please Update Driver! \n"},
    {"DASH family has no per-family packages",
     5, true, FAMILY_3480, kVendorUsbVendorId, 0, 0x90000, 2,
     {{"oem1.inf", "kvu30x64w7.cat", "05/20/2019"}}, false, false, 0, ""},
    {"DASH family with its unified package",
     5, true, FAMILY_3480, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem1.inf", "kvux64w7.cat", "05/20/2019"}}, true, true, 1, ""},
    {"no OEM packages at all leaves the date unconfirmed",
     5, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 2,
     {}, true, false, 0, " No OEM driver packages on this machine. \n"},
    {"unknown version code 1",
     1, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {{"oem1.inf", "kvuxp.cat", "05/20/2019"}}, false, false, 0, "Unknown windows version \n"},
    {"unknown version code 8",
     8, true, FAMILY_3330, kVendorUsbVendorId, 0, 0x90000, 1,
     {}, false, false, 0, "Unknown windows version \n"},
};
// clang-format on

TEST(DriverInstall, CatalogAndDateDecideTheOutcome) {
  for (const Case& c : kCases) {
    TestHost host(c.win64 ? R"({"windows64": true})" : R"({"windows64": false})");
    // Made for rows without packages too, so that they meet an empty INF folder and not a missing
    // one.
    std::filesystem::create_directories(host.dir() / "windows" / "INF");
    for (const Package& p : c.packages) {
      host.AddInf(p.file, p.catalog, p.date);
    }
    TestContext context;
    // Lets the user messages through. Traces must stay off, because the check traces a line on
    // entry and the rows without a message expect an empty log.
    context->DbgMsgLevel |= DBG_INFO;
    // Slot 1 instead of 0 shows that the check reads the adapter CurrentNic names.
    context->CurrentNic = 1;
    context->Adapters[1].Family = c.family;
    context->Adapters[1].Device.UsbVendorId = c.vid;
    context->OemIdCheck = c.oemIdCheck;
    context->DriverVersion = c.driverVersion;
    context->DriSuppPGModeVer = c.pgModeVer;
    // As the previous adapter of an /all run may have left it: decided anew for this one.
    context->DrvSuppPgModeApi = 1;
    // The check sets this flag but does not clear it, so each row has to start with false.
    bool dateOk = false;
    StdoutCapture console;
    EXPECT_EQ(CheckDriverInstall(context.get(), dateOk, c.os, host.env()), c.result) << c.name;
    EXPECT_EQ(dateOk, c.dateOk) << c.name;
    EXPECT_EQ(context->DrvSuppPgModeApi, c.pgModeApi) << c.name;
    const std::string log = context.Log();
    // A message may stand among other text, so it is searched for; without one, the whole log has
    // to be empty.
    if (*c.message != '\0') {
      EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
    } else {
      EXPECT_EQ(log, "") << c.name;
    }
  }
}

// Compares the whole text, so an additional trace line would fail the test. The last line differs
// between the two outputs by the space after the equals sign, because console and log file get
// separate format strings.
TEST(DriverInstall, TracesShowTheVersionAndTheOutcome) {
  TestHost host;
  host.AddInf("oem1.inf", "kvux64w10.cat", "05/20/2019");
  TestContext context;
  context->DbgMsgLevel |= DBG_TRACE;
  context->Adapters[0].Family = FAMILY_3330;
  context->DriSuppPGModeVer = 1;
  bool dateOk = false;
  StdoutCapture console;
  EXPECT_TRUE(CheckDriverInstall(context.get(), dateOk, 7, host.env()));
  EXPECT_EQ(console.Text(), "CheckDriverInstall... WindowsVersion = 0x7\n SuppPGMode = 1\n");
  EXPECT_EQ(context.Log(), "CheckDriverInstall... WindowsVersion = 0x7\n SuppPGMode =1\n");
}

// The first SuppPGMode line shows 0 because it is printed before the inbox path raises the flag;
// the SW line follows only since level 3 reaches the threshold of 2.
TEST(DriverInstall, InboxDriverTracesItsSoftwarePgMode) {
  TestHost host;
  host.AddInf("oem1.inf", "other.cat", "05/20/2019");
  TestContext context;
  context->DbgMsgLevel |= DBG_TRACE | DBG_INFO;
  context->Adapters[0].Family = FAMILY_3360;
  context->DriSuppPGModeVer = 3;
  bool dateOk = false;
  StdoutCapture console;
  EXPECT_TRUE(CheckDriverInstall(context.get(), dateOk, 7, host.env()));
  EXPECT_NE(console.Text().find(" SuppPGMode = 0\n SW SuppPGMode = 1\n Inbox Driver."),
            std::string::npos)
      << console.Text();
  EXPECT_NE(context.Log().find(" SuppPGMode =0\n SW SuppPGMode =1\n Inbox Driver."),
            std::string::npos)
      << context.Log();
}

// Only oem3.inf can satisfy the check; the files before it must neither count as accepted nor end
// the search.
TEST(DriverInstall, UnreadablePackagesAreSkipped) {
  TestHost host;
  // The opening quote is not closed, so the catalog name cannot be read even though its text would
  // match.
  host.Write("windows/INF/oem1.inf", "[Version]\r\nCatalogFile = \"kvux64w10.cat\r\n");
  // The right catalog marks the package as found, but without a DriverVer the search goes on to
  // the next file. The capital letters show that the file name's case does not matter.
  host.Write("windows/INF/OEM2.INF", "[Version]\r\nCatalogFile = kvux64w10.cat\r\n");  // no date
  host.AddInf("oem3.inf", "kvux64w10.cat", "04/27/2015");
  host.Write("windows/INF/net.inf", "[Version]\r\nCatalogFile = kvux64w10.cat\r\n");  // not OEM
  TestContext context;
  context->Adapters[0].Family = FAMILY_3330;
  // Level 1 is too low for the inbox path to set DrvSuppPgModeApi. That path would set dateOk as
  // well, so the flag of 1 below is what proves that oem3.inf was reached.
  context->DriSuppPGModeVer = 1;
  bool dateOk = false;
  EXPECT_TRUE(CheckDriverInstall(context.get(), dateOk, 7, host.env()));
  EXPECT_TRUE(dateOk);
  EXPECT_EQ(context->DrvSuppPgModeApi, 1u);
}

// On Linux without a station there is no Windows, so no packages: the date stays unconfirmed.
// A station whose host profile cannot be read has no usable Windows directory: the job stops.
TEST(DriverInstall, NoStationHasNoPackagesButABrokenStationStops) {
  struct HostCase {
    bool station;
    // Written only when station is true; a number as windows_dir makes the profile unreadable.
    const char* hostJson;
    bool result;
    const char* message;
  };
  const HostCase cases[] = {
      {false, "", true, " No OEM driver packages on this machine. \n"},
      {true, "{\"windows_dir\": 7}", false, " Get Windows Directory failed! \n"},
  };
  for (const HostCase& c : cases) {
    TempDir work;
    platform::HostEnvironment env;
    // Built by hand and not from the process, so that a station set up on the developer's machine
    // cannot influence the result.
    env.currentDir = work.Path();
    if (c.station) {
      work.Write("sim/host.json", c.hostJson);
    }
    TestContext context;
    context->DbgMsgLevel |= DBG_INFO;
    context->Adapters[0].Family = FAMILY_3330;
    bool dateOk = false;
    StdoutCapture console;
    EXPECT_EQ(CheckDriverInstall(context.get(), dateOk, 7, env), c.result) << c.message;
    // Stays false in both cases: without any package list the driver is not taken for an inbox
    // one.
    EXPECT_FALSE(dateOk);
    // The whole log is compared; the detailed error of the broken profile is only a trace and so
    // does not appear.
    EXPECT_EQ(context.Log(), c.message);
  }
}

}  // namespace KV_UNITY_ID
