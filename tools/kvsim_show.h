// "kvsim show": a station described in readable lines.
#ifndef KV_TOOLS_KVSIM_SHOW_H
#define KV_TOOLS_KVSIM_SHOW_H

#include <ostream>
#include <string>

namespace kvtools {

// False with `error` set (naming the file and the problem) when the station is unusable.
bool ShowStation(const std::string& dir, std::ostream& out, std::string* error);

}  // namespace kvtools

#endif  // KV_TOOLS_KVSIM_SHOW_H
