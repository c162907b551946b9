// The figures a benchmark reads after a run: per adapter that did any transfer, its transfers,
// bytes, the modelled time its transfers took and when its last one ended on the station's time
// line; for the station, the wall time with every adapter's bytes on the one shared bus. Exact
// and the same on every run of the same work.
// The library writes them when the process ends, to the file $KVL_SIM_STATS names (appending,
// so that a scenario of several runs sums up).
#ifndef KVSIM_API_STATS_FILE_H
#define KVSIM_API_STATS_FILE_H

#include <string>

#include "diaglib/sim/station/station.h"

namespace kvsim {

// Lines of `key=value` fields:
//   adapter=N transfers= reads= writes= bytes_read= bytes_written= largest= device_ns=
//       bus_wait_ns= end_ns=
//   station adapters= wall_ns= bus_ns= exact=
// device_ns sums the adapter's own transfers; end_ns also counts the time it stood idle while
// the calling thread worked on other adapters, before any wait for the bus (bus_wait_ns).
// (exact=0: a run too long to keep every transfer's use of the bus; the wall time is then the
// lower bound of SharedBusResult.)
std::string StatsText(Station& station);

// Appends StatsText to `path`; false when it cannot.
bool AppendStatsFile(Station& station, const std::string& path);

}  // namespace kvsim

#endif  // KVSIM_API_STATS_FILE_H
