// The station behind the library's C interface. A process works on one station: the one a test
// installed, else the one in $KVL_SIM (which must hold one), else ./sim, which is created with the
// default station (and one line on standard error) when it does not exist.
#ifndef KVSIM_API_LIBRARY_H
#define KVSIM_API_LIBRARY_H

#include <memory>
#include <string>

#include "diaglib/sim/station/station.h"

namespace kvsim {

// $KVL_SIM when set and not empty, else "sim".
std::string StationDirectory();

// The current station, loading (and creating) it on first use. nullptr when the station on disk
// cannot be used; the reason has then gone to standard error.
std::shared_ptr<Station> CurrentStation();

// Tests: make the C interface work on `station` (nullptr: load from disk again on next use).
void UseStation(std::shared_ptr<Station> station);

}  // namespace kvsim

#endif  // KVSIM_API_LIBRARY_H
