#include "patch/adapter/run_info_command.h"

#include "patch/run/command_codes.h"
#include "patch/run/help.h"
#include "patch/run/print.h"
#include "patch/run/result_codes.h"
#include "patch/run/result_record.h"

namespace {

// Never claims success for work that was not done.
uint32_t NotBuilt(IoRequest* context, const char* message) {
  Report(context, DBG_ALWAYS, kColorRed, "%s", message);
  if (context->LogResult != 0) {
    PrintResult(PG_FAILED, context->LogFile, context->BrandName);
  }
  return PG_FAILED;
}

}  // namespace

uint32_t RunInfoCommand(IoRequest* context) {
  switch (context->Command) {
    case CMD_HELP:
      PrintHelp(context);
      return E_PG_COMMAND_OTHER;
    case CMD_MAKE_ISO:
      return NotBuilt(context, kImageCommandMissing);
    case CMD_LIST:
      return NotBuilt(context, kListCommandMissing);
    default:
      return 0;
  }
}
