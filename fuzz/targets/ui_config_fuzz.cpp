// The UI configuration file the launcher leaves next to the tool.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/targets/fuzz_support.h"
#include "patch/base/io_request.h"
#include "patch/base/result_codes.h"
#include "patch/run/ui_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile file("KvPGtoolUI.cfg");
  const std::string path = file.Write(data, size).string();
  // One context for the whole run, set up afresh for each input as patch64 sets up its own: a new
  // one per input would spend the run zero-filling memory.
  static const std::unique_ptr<IoRequest> context = CreateIoRequest(nullptr);
  InitIoRequest(*context, nullptr);
  context->UiCfgPath = path.c_str();
  const uint32_t result = ReadUiConfig(context.get());
  fuzz::Require(result == 0 || result == E_PG_CHECK_CFG_FILE, "a readable file is read");
  fuzz::Require(context->GuiMode == 0 || context->GuiMode == kGuiModeOn, "GUI mode is on or off");
  fuzz::Require((context->GuiDbgGiven != 0) == (context->GuiDbgLevel != 0),
                "a debug level is given exactly when it is set");
  return 0;
}
