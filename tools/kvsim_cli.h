// kvsim: creates, describes and sets faults on emulated stations.
//   kvsim init DIR [host options] [--adapter SPEC ...]
//   kvsim show DIR
//   kvsim fault DIR N FAULT | kvsim fault DIR N clear
#ifndef KV_TOOLS_KVSIM_CLI_H
#define KV_TOOLS_KVSIM_CLI_H

#include <ostream>
#include <string>
#include <vector>

namespace kvtools {

// `args` excludes the program name. Returns the exit code: 0, 1 for a failure, 2 for bad usage.
int RunKvsim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kvtools

#endif  // KV_TOOLS_KVSIM_CLI_H
