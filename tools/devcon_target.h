// Where devcon64 sends a restart: to an emulated adapter when an emulated station is in use, else
// to the real device. The rule is the emulator library's, so that the tool restarts the adapters
// the console tool that started it works on: $KVL_SIM when set (a station must be there), else
// ./sim when that folder exists; otherwise no station is in use.
#ifndef KV_TOOLS_DEVCON_TARGET_H
#define KV_TOOLS_DEVCON_TARGET_H

#include <optional>
#include <string>

namespace kvtools {

struct RestartTarget {
  bool emulated = false;
  std::string station_dir;  // when emulated
};

// `kvl_sim`: the value of $KVL_SIM, nullopt when unset; `sim_folder_exists`: whether ./sim is
// there. An empty $KVL_SIM counts as unset, as in the library.
RestartTarget ChooseRestartTarget(const std::optional<std::string>& kvl_sim,
                                  bool sim_folder_exists);

// The same choice for this process: its environment and current directory.
RestartTarget RestartTargetOfThisProcess();

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_TARGET_H
