#include "patch/run/run_driver.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "patch/adapter/adapter_search.h"
#include "patch/adapter/adapter_selection.h"
#include "patch/adapter/close_adapter.h"
#include "patch/adapter/run_info_command.h"
#include "patch/autoload/pool_steps.h"
#include "patch/base/banner.h"
#include "patch/base/brand.h"
#include "patch/base/command_codes.h"
#include "patch/base/io_request.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"
#include "patch/host/adapter_restart.h"
#include "patch/host/os_check.h"
#include "patch/host/power_check.h"
#include "patch/host/selective_suspend.h"
#include "patch/run/exit_code.h"
#include "patch/run/options.h"
#include "patch/run/parallel_job.h"
#include "patch/run/serial_job.h"
#include "patch/run/trace_file.h"
#include "patch/run/ui_config.h"
#include "platform/console.h"
#include "platform/file_lock.h"

namespace {

struct Run {
  std::span<char* const> arguments;
  FILE* log = nullptr;
  std::unique_ptr<IoRequest> context;
  uint32_t result = 0;
  // Adapters whose results go into the record: [first, last).
  uint32_t first = 0;
  uint32_t last = 0;
  // The run started over after the selective-suspend repair (at most once).
  bool secondPass = false;
  TraceRun trace;
  // The shared node-ID pool, when the run takes its node IDs from one.
  pool::PoolRun pool;
};

// The DASH chip's IC code.
constexpr int32_t kDashIcCode = 12;

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

// Before the options are parsed (or when parsing failed half-way) this decides whether
// the result line is wanted.
bool LogAmongEntries(std::span<char* const> arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (EqualsNoCase(arguments[i], "/log")) {
      return true;
    }
  }
  return false;
}

uint32_t OpenRunLog(Run& run) {
  std::remove(kLogFileName);
  run.log = std::fopen(kLogFileName, "w+");
  if (run.log != nullptr) {
    return 0;
  }
  ConsolePrint(nullptr, DBG_ALWAYS, kColorRed, "The file %s was not opened\n", kLogFileName);
  if (LogAmongEntries(run.arguments)) {
    PrintResult(E_PG_FILE_OPEN_ERROR, nullptr, kStandardBrand.BrandName);
  }
  return E_PG_FILE_OPEN_ERROR;
}

uint32_t CreateRunContext(Run& run) {
  run.context = CreateIoRequest(run.log);
  if (run.context) {
    return 0;
  }
  ConsolePrint(nullptr, DBG_ALWAYS, kColorRed, "Run Out Of Resources\n");
  LogPrint(nullptr, DBG_ALWAYS, run.log, "Run Out Of Resources\n");
  if (LogAmongEntries(run.arguments)) {
    PrintResult(E_PG_OUT_OF_MEMORY, run.log, kStandardBrand.BrandName);
  }
  std::fclose(run.log);
  return E_PG_OUT_OF_MEMORY;
}

// Prints the result line when the options asked for result lines.
void PrintResultIfLogged(const IoRequest& context, uint32_t result) {
  if (context.LogResult != 0) {
    PrintResult(result, context.LogFile, context.BrandName);
  }
}

uint32_t ParseStep(Run& run) {
  IoRequest& context = *run.context;
  uint32_t result = ParseArguments(run.arguments, &context);
  if (result == 0) {
    return 0;
  }
  Report(&context, DBG_ALWAYS, kColorRed, "Parse arguments Failed!\n");
  Report(&context, DBG_ALWAYS, kColorRed, "Please refer to the help message!\n");
  if (LogAmongEntries(run.arguments)) {
    PrintResult(result, context.LogFile, context.BrandName);
  }
  return result;
}

uint32_t UiConfigStep(Run& run) {
  IoRequest& context = *run.context;
  if (context.Flags.Sptool != 0) {
    return 0;
  }
  uint32_t result = ReadUiConfig(&context);
  if (result == 0) {
    return 0;
  }
  Report(&context, DBG_ALWAYS, kColorRed, "Parse UI configuration Failed!\n");
  PrintResultIfLogged(context, result);
  return result;
}

void ApplyMessageLevel(IoRequest& context) {
  if (context.DbgMsgGiven != 0) {
    context.DbgMsgLevel |= context.DbgMsgValue;
  } else if (context.GuiDbgGiven != 0) {
    context.DbgMsgLevel |= context.GuiDbgLevel;
  }
}

// Help and image generation touch no adapter, so they run before the power check.
bool IsEarlyInfoCommand(int32_t command) {
  return command == CMD_HELP || command == CMD_MAKE_ISO;
}

uint32_t OsCheckStep(IoRequest& context) {
  if (IsOsSupported() && GetOsVersionCode(context.OsVersion)) {
    return 0;
  }
  // A host profile that cannot be read says nothing about the system: name the file and the
  // problem instead. Either way the run says why it stopped at the default level.
  if (const std::string problem = HostProfileProblem(); !problem.empty()) {
    Report(&context, DBG_ALWAYS, kColorRed, "%s\n", problem.c_str());
  } else {
    Report(&context, DBG_ALWAYS, kColorRed, " Not Support This OS! \n");
  }
  PrintResultIfLogged(context, E_PG_OS_NOT_SUPPORT);
  return E_PG_OS_NOT_SUPPORT;
}

// Restarts every adapter so that their drivers take the new setting. The handles are closed
// by the restarts.
uint32_t RestartAdapters(IoRequest& context) {
  if (const uint32_t code = SearchAdapters(&context, SearchMode::kOpenOnly)) {
    // The search has printed the code's result line.
    ConsolePrint(&context, DBG_ALWAYS, kColorRed, "Get Adapter Info Failed!!!\n");
    LogPrint(&context, DBG_ALWAYS, context.LogFile, "Get Adapter Info Failed!!!\n\n");
    CloseEveryAdapter(&context);
    return code;
  }
  // A restart that did not happen leaves the old setting in force: running on (or again)
  // would work on an adapter that may still suspend.
  uint32_t result = 0;
  for (int32_t i = 0; i < context.AdapterCount; ++i) {
    if (ResetKvnAdapter(&context, &context.Adapters[static_cast<size_t>(i)]) != 0) {
      result = PG_FAILED;
    }
  }
  context.AdapterCount = 0;
  if (result != 0) {
    PrintResultIfLogged(context, result);
  }
  return result;
}

// A selective-suspend setting switched off takes effect only after the adapters restart;
// under /sptool the run then starts over once by itself, otherwise the caller must run the
// tool again. Sets `restart` when the run is to start over.
uint32_t SelectiveSuspendStep(Run& run, bool& restart) {
  IoRequest& context = *run.context;
  if (context.GuiMode != 0 || DisableSelectiveSuspend(&context)) {
    return 0;
  }
  Report(&context, DBG_INFO, kColorRed, "Must disable NIC selective suspend feature !!!\n");
  Report(&context, DBG_INFO, 0, "Disable selective suspend automatically ...\n");
  Report(&context, DBG_INFO, 0, "Please run PG tool again\n");
  if (const uint32_t code = RestartAdapters(context)) {
    return code;
  }
  if (context.Flags.Sptool != 0 && !run.secondPass) {
    restart = true;
    return 0;
  }
  PrintResultIfLogged(context, E_PG_REGISTRY_ERROR);
  return E_PG_REGISTRY_ERROR;
}

uint32_t ListingStep(IoRequest& context) {
  const uint32_t result = RunInfoCommand(&context);
  CloseEveryAdapter(&context);
  return result;
}

uint32_t SearchStep(IoRequest& context) {
  const uint32_t result = SearchAdapters(&context, SearchMode::kIdentify);
  if (result != 0) {
    // The search has printed the code's result line.
    Report(&context, DBG_ALWAYS, kColorRed, "Search NIC Adapter Failed!!!\n");
    CloseEveryAdapter(&context);
  }
  return result;
}

// A pool that cannot be used refuses the run before any adapter is searched or touched.
uint32_t PoolStep(Run& run) {
  IoRequest& context = *run.context;
  if (!PoolAllocates(context)) {
    return 0;
  }
  // The pool knows the run by its trace record's run id and station.
  const uint32_t result = StartPool(context, run.pool, run.trace.runId);
  if (result != 0) {
    PrintResultIfLogged(context, result);
  }
  return result;
}

uint32_t NicIndexStep(IoRequest& context) {
  const uint32_t result = CheckNicIndex(&context, static_cast<uint32_t>(context.AdapterCount));
  if (result != 0) {
    ConsolePrint(&context, DBG_ALWAYS, 0, "Type '%s /?' for more information\n",
                 context.ProgramName.data());
    PrintResultIfLogged(context, result);
    CloseEveryAdapter(&context);
  }
  return result;
}

// DASH-family adapters are worked on one at a time.
void KeepDashSerial(IoRequest& context) {
  for (int32_t i = 0; i < context.AdapterCount; ++i) {
    if (context.Adapters[static_cast<size_t>(i)].IcCode == kDashIcCode) {
      context.Parallel = 0;
    }
  }
}

uint32_t JobStep(Run& run) {
  IoRequest& context = *run.context;
  const AdapterSelection selection = SelectAdapters(&context);
  run.first = selection.first;
  run.last = selection.last;
  Report(&context, DBG_INFO, kColorDarkYellow, "%s",
         context.Parallel != 0 ? " --- Parallel ---\n" : " --- Serial ---\n");
  return context.Parallel != 0 ? RunParallelJob(&context) : RunSerialJob(&context);
}

// The work after the options: host checks, information commands, the adapters.
uint32_t HostAndAdapterSteps(Run& run, bool& restart) {
  IoRequest& context = *run.context;
  if (const uint32_t result = OsCheckStep(context)) {
    return result;
  }
  if (IsEarlyInfoCommand(context.Command)) {
    return RunInfoCommand(&context);
  }
  // The power check prints its own result line.
  if (const uint32_t result = CheckPowerStatus(&context)) {
    return result;
  }
  if (const uint32_t result = SelectiveSuspendStep(run, restart); result != 0 || restart) {
    return result;
  }
  if (context.Command == CMD_LIST) {
    return ListingStep(context);
  }
  if (const uint32_t result = PoolStep(run)) {
    return result;
  }
  if (const uint32_t result = SearchStep(context)) {
    return result;
  }
  if (const uint32_t result = NicIndexStep(context)) {
    return result;
  }
  KeepDashSerial(context);
  return JobStep(run);
}

// One pass from the options on. `restart`: the run is to start over with a fresh context.
uint32_t RunPass(Run& run, bool& restart) {
  if (uint32_t result = ParseStep(run); result != 0) {
    return result;
  }
  PrintBanner(run.context.get());
  if (uint32_t result = UiConfigStep(run); result != 0) {
    return result;
  }
  ApplyMessageLevel(*run.context);
  return HostAndAdapterSteps(run, restart);
}

uint32_t RunSteps(Run& run) {
  for (;;) {
    bool restart = false;
    const uint32_t result = RunPass(run, restart);
    if (!restart) {
      return result;
    }
    run.secondPass = true;
    InitIoRequest(*run.context, run.log);
  }
}

bool AnyAdapterFailed(const IoRequest& context) {
  for (int32_t i = 0; i < context.AdapterCount; ++i) {
    if (context.Results[static_cast<size_t>(i)] != 0) {
      return true;
    }
  }
  return false;
}

// A failure of the run counts for every adapter that has no result of its own.
void SpreadRunResult(IoRequest& context, uint32_t result) {
  if (result == 0) {
    return;
  }
  for (int32_t i = 0; i < context.AdapterCount; ++i) {
    int32_t& slot = context.Results[static_cast<size_t>(i)];
    if (slot == 0) {
      slot = static_cast<int32_t>(result);
    }
  }
  if (context.AdapterCount == 0 && context.Results[0] == 0) {
    context.Results[0] = static_cast<int32_t>(result);
  }
}

uint32_t EndRun(Run& run) {
  IoRequest& context = *run.context;
  if (context.Parallel == 0 && (context.DbgMsgLevel & DBG_MEMDUMP) != 0 &&
      (run.result != 0 || AnyAdapterFailed(context))) {
    PrintMemoryDump(&context);
  }
  SpreadRunResult(context, run.result);
  // Before the log closes, so that a record that could not be written is reported there
  // too. Such a failure leaves the results alone: the adapters hold what they hold, and a
  // failure code would have the operator program them again.
  WriteTraceRecords(&context, run.trace, run.first, run.last);
  if (std::fclose(run.log) != 0) {
    ConsolePrint(nullptr, DBG_ALWAYS, kColorRed, "The file '%s' was not closed\n", kLogFileName);
  }
  run.log = nullptr;
  context.LogFile = nullptr;
  if (context.LogResult != 0) {
    WriteResultRecord(&context, context.Results, run.first, run.last);
  }
  const uint32_t exitCode = RunExitCode(run.result, context.Results, run.first, run.last);
  run.context.reset();
  return exitCode;
}

}  // namespace

uint32_t RunPatch(std::span<char* const> arguments) {
  InstallStopRefusal(kStopRefusal);
  // Held until the result record is written; the log is not touched before.
  const platform::FileLock folderLock(kRunLockFileName, [] {
    ConsolePrint(nullptr, DBG_ALWAYS, kColorDarkYellow, "%s", kWaitForOtherRun);
  });
  Run run;
  run.arguments = arguments;
  run.trace = StartTraceRun(arguments);
  if (uint32_t result = OpenRunLog(run); result != 0) {
    return result;
  }
  if (uint32_t result = CreateRunContext(run); result != 0) {
    return result;
  }
  run.result = RunSteps(run);
  return EndRun(run);
}
