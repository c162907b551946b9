#include "patch/host/adapter_restart.h"

#include "patch/adapter/close_adapter.h"
#include "patch/base/print.h"
#include "patch/host/instance_id.h"
#include "patch/host/os_check.h"
#include "platform/console.h"
#include "platform/process.h"

namespace {

// The tool reads '*' in an instance ID as a wildcard: such an ID could restart other adapters,
// perhaps in the middle of their burn.
bool NamesOneAdapter(const std::string& id) {
  return !id.empty() && id.find('*') == std::string::npos;
}

}  // namespace

const char* RestartToolName() {
  return IsWindows64() ? "devcon64" : "devcon32";
}

std::vector<std::string> RestartToolArguments(const std::string& instanceId) {
  return {"restart", "@" + instanceId};
}

uint32_t ResetKvnAdapter(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%u ResetKvnAdapter ====>\n", adapter->NicIndex);
  // Its failures are in the result lines; the restart goes on regardless.
  CloseAdapter(context, adapter);
  const std::string id = AdapterInstanceId(adapter->Device);
  if (!NamesOneAdapter(id)) {
    Report(context, DBG_TRACE, 0, "#%u instance ID \"%s\" names no single adapter\n",
           adapter->NicIndex, id.c_str());
    ConsolePrint(context, DBG_ALWAYS, kColorRed, "Reset adapter error!\n");
    return kResetAdapterFailed;
  }
  platform::ProgramOptions options;
  options.discardOutput = true;  // the tool runs unseen, as in a hidden window
  const char* tool = RestartToolName();
  const platform::ProgramResult run = platform::RunProgram(tool, RestartToolArguments(id), options);
  if (run.outcome == platform::ProgramOutcome::kNotStarted ||
      run.outcome == platform::ProgramOutcome::kWaitFailed) {
    Report(context, DBG_TRACE, 0, "%s\n", run.error.c_str());
    ConsolePrint(context, DBG_ALWAYS, kColorRed, "Reset adapter error!\n");
    return kResetAdapterFailed;
  }
  Report(context, DBG_TRACE, 0, "#%u <==== ResetKvnAdapter\n", adapter->NicIndex);
  return 0;
}
