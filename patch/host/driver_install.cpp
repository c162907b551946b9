#include "patch/host/driver_install.h"

#include <filesystem>
#include <string>
#include <vector>

#include "patch/base/print.h"
#include "patch/base/vendor_id.h"
#include "patch/host/driver_catalogs.h"
#include "patch/host/os_check.h"
#include "platform/console.h"
#include "platform/oem_inf_dir.h"

namespace {

namespace fs = std::filesystem;

// Drivers from this version on serve partner adapters without the per-family packages.
constexpr uint32_t kPartnerUnifiedDriverVersion = 0xA0001;
// The setup API's field buffer.
constexpr size_t kInfFieldChars = 4096;
// The driver's PG-mode interface level from which an inbox driver is trusted with it.
constexpr uint8_t kSwPgModeVersion = 2;

enum class PackageSearch : uint8_t {
  kSearched = 0,
  kNoPackages = 1,
  kNoWindowsDir = 2,
};

// The OEM packages of the host; kNoPackages on a Linux host without a station (no Windows and
// so no packages) and when the INF folder cannot be read.
PackageSearch ListPackages(const IoRequest* context, const platform::HostEnvironment& env,
                           std::vector<fs::path>& files) {
  const platform::WindowsDirQuery dir = platform::QueryWindowsDir(env);
  if (!dir.ok) {
    if (platform::LookUpHost(env).source == platform::HostSource::kLinux) {
      return PackageSearch::kNoPackages;
    }
    Report(context, DBG_TRACE, 0, "%s\n", dir.error.c_str());
    return PackageSearch::kNoWindowsDir;
  }
  platform::OemInfList list = platform::ListOemInfFiles(dir.dir);
  if (list.code != platform::InfResult::kOk) {
    Report(context, DBG_TRACE, 0, "%s\n", list.detail.c_str());
  }
  files = std::move(list.files);
  return files.empty() ? PackageSearch::kNoPackages : PackageSearch::kSearched;
}

// The package's driver date; false when it has none that reads as month/day/year.
bool PackageDate(const platform::InfFile& inf, platform::InfDate& date) {
  std::string text;
  return platform::GetInfField(inf, "Version", "DriverVer", 1, kInfFieldChars, text) ==
             platform::InfResult::kOk &&
         platform::ParseInfDate(text, date);
}

// Looks through `files` for the expected catalog. `found` tells whether any package carries it;
// the search stops at the first such package whose date is accepted.
void SearchPackages(IoRequest* context, const std::vector<fs::path>& files,
                    const DriverExpectation& expected, bool& found, bool& dateOk) {
  for (const fs::path& file : files) {
    platform::InfFile inf;
    const platform::InfStatus status = platform::LoadInfFile(file, inf);
    if (!status.ok()) {
      Report(context, DBG_TRACE, 0, "%s\n", status.detail.c_str());
      continue;
    }
    std::string catalog;
    if (platform::GetInfField(inf, "Version", "CatalogFile", 1, kInfFieldChars, catalog) !=
            platform::InfResult::kOk ||
        catalog != expected.catalog) {
      continue;
    }
    found = true;
    platform::InfDate date;
    if (!PackageDate(inf, date) || date < expected.oldest) {
      continue;  // an old package of the right kind; a newer one may follow
    }
    dateOk = true;
    if (date >= expected.pgMode && context->DriSuppPGModeVer != 0) {
      context->DrvSuppPgModeApi = 1;
    }
    return;
  }
}

// The driver did not come from a vendor package: trust its own PG-mode level.
void AcceptInboxDriver(IoRequest* context, bool& dateOk) {
  if (context->DriSuppPGModeVer >= kSwPgModeVersion) {
    context->DrvSuppPgModeApi = 1;
    DbgPrint(context, DBG_TRACE, " SW SuppPGMode = %X\n", 1u);
    LogPrint(context, DBG_TRACE, context->LogFile, " SW SuppPGMode =%X\n", 1u);
  }
  dateOk = true;
  Report(context, DBG_INFO, kColorDarkYellow, " Inbox Driver. Please Update Driver! \n");
}

uint32_t PassCount(const IoRequest* context, uint32_t osVersion) {
  const bool oldPartnerDriver =
      context->OemIdCheck != 0 && context->DriverVersion < kPartnerUnifiedDriverVersion;
  return osVersion < kOsVersionWin10 || oldPartnerDriver ? 2 : 1;
}

}  // namespace

bool CheckDriverInstall(IoRequest* context, bool& dateOk, uint32_t osVersion,
                        const platform::HostEnvironment& env) {
  Report(context, DBG_TRACE, 0, "CheckDriverInstall... WindowsVersion = 0x%x\n", osVersion);
  // Decided for each adapter anew: a flag left from the previous adapter of an /all run would
  // drive the PG-mode calls of a driver that may not offer them.
  context->DrvSuppPgModeApi = 0;
  if (osVersion < kOsVersionXp || osVersion > kOsVersionWin10) {
    Report(context, DBG_INFO, kColorRed, "Unknown windows version \n");
    return false;
  }
  if (context->CurrentNic >= kAdapterSlots) {
    Report(context, DBG_TRACE, 0, "No adapter #%u\n", context->CurrentNic);
    return false;
  }
  const Adapter& adapter = context->Adapters[context->CurrentNic];
  const bool partner = context->OemIdCheck == 1 && adapter.Device.UsbVendorId != kVendorUsbVendorId;
  const bool windows64 = IsWindows64(env);
  const uint32_t passes = PassCount(context, osVersion);
  bool found = false;
  for (uint32_t pass = 1; pass <= passes && !found; ++pass) {
    // On Windows 10 only partner profiles know the per-family packages.
    if (pass == 2 && osVersion == kOsVersionWin10 && context->OemIdCheck != 1) {
      return false;
    }
    DriverExpectation expected;
    if (!LookUpDriverExpectation(static_cast<DriverPass>(pass), osVersion, adapter.Family,
                                 windows64, partner, expected)) {
      return false;
    }
    std::vector<fs::path> files;
    switch (ListPackages(context, env, files)) {
      case PackageSearch::kNoWindowsDir:
        Report(context, DBG_INFO, kColorRed, " Get Windows Directory failed! \n");
        return false;
      case PackageSearch::kNoPackages:
        Report(context, DBG_INFO, 0, " No OEM driver packages on this machine. \n");
        return true;
      case PackageSearch::kSearched:
        break;
    }
    SearchPackages(context, files, expected, found, dateOk);
  }
  DbgPrint(context, DBG_TRACE, " SuppPGMode = %X\n", context->DrvSuppPgModeApi);
  LogPrint(context, DBG_TRACE, context->LogFile, " SuppPGMode =%X\n", context->DrvSuppPgModeApi);
  if (!found) {
    AcceptInboxDriver(context, dateOk);
  }
  return true;
}
