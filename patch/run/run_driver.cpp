#include "patch/run/run_driver.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "patch/adapter/run_info_command.h"
#include "patch/run/banner.h"
#include "patch/run/brand.h"
#include "patch/run/command_codes.h"
#include "patch/run/io_request.h"
#include "patch/run/options.h"
#include "patch/run/print.h"
#include "patch/run/result_codes.h"
#include "patch/run/result_record.h"
#include "patch/run/ui_config.h"
#include "platform/console.h"

namespace {

struct Run {
  std::span<char* const> arguments;
  FILE* log = nullptr;
  std::unique_ptr<IoRequest> context;
  uint32_t result = 0;
  // Adapters whose results go into the record: [first, last).
  uint32_t first = 0;
  uint32_t last = 0;
};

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

// Stands where the host checks, the adapter search and the jobs go: never claims success
// for work that was not done.
uint32_t AdapterWorkStep(Run& run) {
  IoRequest& context = *run.context;
  Report(&context, DBG_ALWAYS, kColorRed, "%s", kAdapterWorkMissing);
  PrintResultIfLogged(context, PG_FAILED);
  return PG_FAILED;
}

uint32_t RunSteps(Run& run) {
  if (uint32_t result = ParseStep(run); result != 0) {
    return result;
  }
  PrintBanner(run.context.get());
  if (uint32_t result = UiConfigStep(run); result != 0) {
    return result;
  }
  ApplyMessageLevel(*run.context);
  if (IsEarlyInfoCommand(run.context->Command)) {
    return RunInfoCommand(run.context.get());
  }
  return AdapterWorkStep(run);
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
  if (std::fclose(run.log) != 0) {
    ConsolePrint(nullptr, DBG_ALWAYS, kColorRed, "The file '%s' was not closed\n", kLogFileName);
  }
  run.log = nullptr;
  context.LogFile = nullptr;
  SpreadRunResult(context, run.result);
  if (context.LogResult != 0) {
    WriteResultRecord(&context, context.Results, run.first, run.last);
  }
  run.context.reset();
  return run.result;
}

}  // namespace

uint32_t RunPatch(std::span<char* const> arguments) {
  InstallStopRefusal(kStopRefusal);
  Run run;
  run.arguments = arguments;
  if (uint32_t result = OpenRunLog(run); result != 0) {
    return result;
  }
  if (uint32_t result = CreateRunContext(run); result != 0) {
    return result;
  }
  run.result = RunSteps(run);
  return EndRun(run);
}
