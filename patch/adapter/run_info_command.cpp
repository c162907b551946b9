#include "patch/adapter/run_info_command.h"

#include "patch/adapter/adapter_search.h"
#include "patch/base/command_codes.h"
#include "patch/base/help.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/iso_image_tool.h"

namespace {

// The search with identification prints the listing. The adapters stay open for the caller.
uint32_t ListCommand(IoRequest* context) {
  if (const uint32_t code = SearchAdapters(context, SearchMode::kIdentify)) {
    // The search has printed the code's result line.
    Report(context, DBG_ALWAYS, kColorRed, "Search NIC Adapter Failed!!!\n");
    return code;
  }
  return E_PG_COMMAND_OTHER;
}

}  // namespace

uint32_t RunInfoCommand(IoRequest* context) {
  switch (context->Command) {
    case CMD_HELP:
      PrintHelp(context);
      return E_PG_COMMAND_OTHER;
    case CMD_MAKE_ISO:
      return MakeIsoFile(context) ? E_PG_COMMAND_OTHER : E_PG_FLASH_GEN_ISO_ERROR;
    case CMD_LIST:
      return ListCommand(context);
    default:
      return 0;
  }
}
