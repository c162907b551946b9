/*
 * Builds the text of a station's registry store and INF files, and the values that go into them.
 * Nothing here touches the disk: the functions return strings for the caller to write. What
 * DefaultCatalog picks for the host ends up, through DefaultInfPackage, in the CatalogFile line of
 * InfText.
 */
#include "diaglib/sim/station/host_files.h"

#include <cstdio>
#include <cstdlib>

namespace kvsim {
namespace {

// A string value in REGEDIT4 text: backslashes and quotes escaped.
std::string RegString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Vendor 0x3a7e and product 0x3330 give usb\vid_3a7e&pid_3330, with one backslash; RegString
// doubles it when the ID goes into the registry text.
std::string ComponentId(const AdapterDesc& adapter) {
  char id[32];
  std::snprintf(id, sizeof id, "usb\\vid_%04x&pid_%04x", adapter.vid, adapter.pid);
  return id;
}

std::string RegistryText(const std::vector<RegistryInstance>& instances) {
  std::string text = "REGEDIT4\r\n\r\n[" + std::string(kNetClassKey) + "]\r\n";
  for (size_t i = 0; i < instances.size(); ++i) {
    char subkey[24];
    // The subkey is the position in `instances`, padded to four digits: the first is 0000, the
    // twelfth 0011.
    std::snprintf(subkey, sizeof subkey, "%04zu", i);
    text += "\r\n[" + std::string(kNetClassKey) + "\\" + subkey + "]\r\n";
    text += "\"ComponentId\"=" + RegString(instances[i].component_id) + "\r\n";
    if (!instances[i].selective_suspend.empty()) {
      text += "\"*SelectiveSuspend\"=" + RegString(instances[i].selective_suspend) + "\r\n";
    }
  }
  return text;
}

std::string InfText(const InfPackage& package) {
  return "; Korvane USB Ethernet driver package\r\n"
         "[Version]\r\n"
         "Signature   = \"$Windows NT$\"\r\n"
         "Class       = Net\r\n"
         "ClassGUID   = {4d36e972-e325-11ce-bfc1-08002be10318}\r\n"
         "Provider    = %Korvane%\r\n"
         "CatalogFile = " +
         package.catalog + "\r\n" + "DriverVer   = " + package.date + "," + package.version +
         "\r\n\r\n[Strings]\r\nKorvane = \"Korvane\"\r\n";
}

// On 64-bit Windows "6.1" gives kvux64w7.cat and "10.0" gives kvux64w10.cat. A version without a
// dot counts as minor 0, and any 6.x above 6.1 shares the w8 catalog.
std::string DefaultCatalog(const HostProfile& host) {
  const int major = std::atoi(host.os_version.c_str());
  const size_t dot = host.os_version.find('.');
  const int minor = dot == std::string::npos ? 0 : std::atoi(host.os_version.c_str() + dot + 1);
  const std::string arch = host.windows64 ? "64" : "86";
  if (major == 5) {
    return minor > 0 ? "kvuxp.cat" : "";
  }
  if (major == 6) {
    return "kvux" + arch + (minor == 0 ? "lh" : minor == 1 ? "w7" : "w8") + ".cat";
  }
  return major > 6 ? "kvux" + arch + "w10.cat" : "";
}

InfPackage DefaultInfPackage(const HostProfile& host) {
  return {DefaultCatalog(host), "05/20/2019", "10.32.520.2019"};
}

}  // namespace kvsim
