// The EEPROM CFG file as a /w run reads it: the first byte picks the chip, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/chip_context.h"
#include "fuzz/targets/fuzz_support.h"
#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/cfg_reader.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  static fuzz::ScratchFile cfg("chip.cfg");
  static fuzz::ScratchFile nodeIdCfg("NodeID.cfg");
  static fuzz::ScratchFile bak("chip.bak");
  static fuzz::ScratchFile nodeIdBak("NodeID.bak");
  // The allocation lock the read takes stays beside the CFG file; removed at exit with it.
  static fuzz::ScratchFile cfgLock("chip.cfg.lock");
  IoRequest& context = fuzz::RunContext();
  Adapter* adapter = fuzz::UseChip(context, data[0], CMD_WRITE, PG_TARGET_EEPROM);
  fuzz::Require(adapter != nullptr, "every chip of the table has a profile");
  const std::string cfgPath = cfg.Write(data + 1, size - 1).string();
  const std::string nodeIdPath = nodeIdCfg.path().string();
  const std::string bakPath = bak.path().string();
  const std::string nodeIdBakPath = nodeIdBak.path().string();
  context.CfgFileName = cfgPath.c_str();
  context.NodeIdCfgFileName = nodeIdPath.c_str();
  context.BakFileName = bakPath.c_str();
  context.NodeIdBakFileName = nodeIdBakPath.c_str();
  InitItemTable(EepromCfgItems(context.Eeprom));
  InitItemTable(EepromNicItems(context.Eeprom));
  SetEepromTableFromCfg(&context, adapter);
  ReleaseCfgLocks(&context);
  return 0;
}
