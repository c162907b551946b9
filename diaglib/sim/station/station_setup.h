// Everything a new station is made from: the adapters, the host profile, the driver packages
// installed in its Windows directory and the registry instances of the adapters' drivers.
#ifndef KVSIM_STATION_STATION_SETUP_H
#define KVSIM_STATION_STATION_SETUP_H

#include <string>
#include <vector>

#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/station/host_files.h"
#include "diaglib/sim/station/host_profile.h"

namespace kvsim {

struct StationSetup {
  StationDesc station;
  HostProfile host;
  std::vector<InfPackage> inf_packages;  // written as <windows_dir>/INF/oem<n>.inf
  bool registry = true;                  // false: no registry store at all
  // Per adapter: its driver instance's "*SelectiveSuspend" ("0", "1", empty for no value).
  std::vector<std::string> selective_suspend;
};

// One production-tested KVL3330vA (IC code 7), eFuse only and its main area blank, on 64-bit
// Windows 10 on AC power with the vendor's driver package installed.
StationSetup DefaultStationSetup();

}  // namespace kvsim

#endif  // KVSIM_STATION_STATION_SETUP_H
