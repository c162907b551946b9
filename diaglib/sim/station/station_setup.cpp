/*
 * Builds the default station in memory: one adapter, a driver package made from the default host
 * profile, and one selective-suspend entry matching that adapter's index.
 */
#include "diaglib/sim/station/station_setup.h"

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/station/adapter_defaults.h"

namespace kvsim {

StationSetup DefaultStationSetup() {
  StationSetup setup;
  AdapterDesc adapter = DefaultAdapter(*FindProduct("KVL3330vA"), 0);
  adapter.ic_code = 7;
  setup.station.adapters.push_back(adapter);
  setup.inf_packages.push_back(DefaultInfPackage(setup.host));
  setup.selective_suspend.push_back("0");
  return setup;
}

}  // namespace kvsim
