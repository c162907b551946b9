// The arguments of "kvsim init" turned into a station setup.
#ifndef KV_TOOLS_KVSIM_INIT_H
#define KV_TOOLS_KVSIM_INIT_H

#include <string>
#include <vector>

#include "diaglib/sim/station/station_setup.h"

namespace kvtools {

// `args` follow "init DIR". False with `error` set for a bad option or SPEC; nothing is written.
bool ParseInitArguments(const std::vector<std::string>& args, kvsim::StationSetup* setup,
                        std::string* error);

std::string InitUsage();

}  // namespace kvtools

#endif  // KV_TOOLS_KVSIM_INIT_H
