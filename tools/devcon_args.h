// The command line of devcon64 / devcon32: the one command the console tool gives it,
//   restart "@<instance id>"
// read without touching any device, so that every mistake is caught before anything restarts.
#ifndef KV_TOOLS_DEVCON_ARGS_H
#define KV_TOOLS_DEVCON_ARGS_H

#include <optional>
#include <string>
#include <vector>

namespace kvtools {

// `args` excludes the program name. Returns the instance ID to restart, or nullopt with `error`
// saying what is wrong. The command is read in any letter case, as the device console does;
// quotes around the "@" argument (a caller may pass them through) are taken off once.
std::optional<std::string> ParseRestartArgs(const std::vector<std::string>& args,
                                            std::string* error);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_ARGS_H
