// The Windows host's other files in a station: the registry store (REGEDIT4 text with the
// network adapter class key and one instance per adapter) and the OEM INF files of the
// installed driver packages.
#ifndef KVSIM_STATION_HOST_FILES_H
#define KVSIM_STATION_HOST_FILES_H

#include <string>
#include <vector>

#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/station/host_profile.h"

namespace kvsim {

inline constexpr const char* kNetClassKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\"
    "{4D36E972-E325-11CE-BFC1-08002BE10318}";

struct RegistryInstance {
  std::string component_id;       // "usb\vid_3a7e&pid_3330"
  std::string selective_suspend;  // "0", "1", or empty for no value
};

struct InfPackage {
  std::string catalog;  // CatalogFile
  std::string date;     // DriverVer date, mm/dd/yyyy
  std::string version;  // DriverVer version
};

std::string ComponentId(const AdapterDesc& adapter);
std::string RegistryText(const std::vector<RegistryInstance>& instances);
std::string InfText(const InfPackage& package);

// The catalog the vendor's current package carries on this host; empty for systems the
// package does not support.
std::string DefaultCatalog(const HostProfile& host);
InfPackage DefaultInfPackage(const HostProfile& host);

}  // namespace kvsim

#endif  // KVSIM_STATION_HOST_FILES_H
