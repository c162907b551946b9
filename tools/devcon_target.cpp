#include "tools/devcon_target.h"

#include <cstdlib>
#include <filesystem>

namespace kvtools {

namespace {
constexpr const char* kDefaultStationFolder = "sim";
}  // namespace

RestartTarget ChooseRestartTarget(const std::optional<std::string>& kvl_sim,
                                  bool sim_folder_exists) {
  if (kvl_sim && !kvl_sim->empty()) {
    return {true, *kvl_sim};
  }
  // The library would create ./sim when it is missing; the restart tool never does: without a
  // station there is nothing emulated to restart, so the device must be real.
  if (sim_folder_exists) {
    return {true, kDefaultStationFolder};
  }
  return {false, ""};
}

RestartTarget RestartTargetOfThisProcess() {
  const char* env = std::getenv("KVL_SIM");
  std::error_code ec;
  return ChooseRestartTarget(env != nullptr ? std::optional<std::string>(env) : std::nullopt,
                             std::filesystem::is_directory(kDefaultStationFolder, ec));
}

}  // namespace kvtools
