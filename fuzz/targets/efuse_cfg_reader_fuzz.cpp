// The eFuse CFG file as an eFuse /w run reads it: the first byte picks the chip, the second the
// run's LAN configuration (low bits), whether the eFuse already holds a node ID and serial
// number (bit 4) and /manchg (bit 5); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/chip_context.h"
#include "fuzz/targets/fuzz_support.h"
#include "patch/autoload/cfg_lock.h"
#include "patch/base/command_codes.h"
#include "patch/base/efuse_items.h"
#include "patch/efuse/efuse_cfg_reader.h"

namespace {

constexpr uint8_t kLanBits = 0x0F;
constexpr uint8_t kEfuseHoldsIds = 0x10;
constexpr uint8_t kKeepNodeId = 0x20;

// What the content parse would have left for an eFuse that holds a node ID and a serial number.
void HoldIds(IoRequest& context) {
  const ItemTable nic = EfuseNicItems(context.Efuse);
  if (ConfigItem* node = FindItem(nic, ItemId::NodeId)) {
    KeepItem(*node, std::array<uint8_t, 6>{0x02, 0x4B, 0x56, 0x00, 0x00, 0x10});
  }
  if (ConfigItem* sn = FindItem(nic, ItemId::Sn)) {
    KeepItem(*sn, std::array<uint8_t, 12>{'0', 0, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0});
  }
}

// Whatever the file held, every item the reader kept fits its data bytes.
bool ItemsWhole(IoRequest& context) {
  for (const ConfigItem& item : EfuseCfgItems(context.Efuse).items) {
    if (item.Valid != 0 && item.DataLength > item.Data.size()) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  static fuzz::ScratchFile cfg("chip.cfg");
  static fuzz::ScratchFile nodeIdCfg("EFNodeID.cfg");
  static fuzz::ScratchFile bak("chip.bak");
  static fuzz::ScratchFile nodeIdBak("EFNodeID.bak");
  // The allocation lock the read takes stays beside the CFG file; removed at exit with it.
  static fuzz::ScratchFile cfgLock("chip.cfg.lock");
  IoRequest& context = fuzz::RunContext();
  Adapter* adapter = fuzz::UseChip(context, data[0], CMD_WRITE, PG_TARGET_EFUSE);
  fuzz::Require(adapter != nullptr, "every chip of the table has a profile");
  const uint8_t run = data[1];
  context.LanCfgVal = run & kLanBits;
  context.Flags.MacUnchanged = (run & kKeepNodeId) != 0 ? 1 : 0;
  const std::string cfgPath = cfg.Write(data + 2, size - 2).string();
  const std::string nodeIdPath = nodeIdCfg.path().string();
  const std::string bakPath = bak.path().string();
  const std::string nodeIdBakPath = nodeIdBak.path().string();
  context.CfgFileName = cfgPath.c_str();
  context.NodeIdCfgFileName = nodeIdPath.c_str();
  context.BakFileName = bakPath.c_str();
  context.NodeIdBakFileName = nodeIdBakPath.c_str();
  InitItemTable(EfuseCfgItems(context.Efuse));
  InitItemTable(EfuseNicItems(context.Efuse));
  if ((run & kEfuseHoldsIds) != 0) {
    HoldIds(context);
  }
  SetEFuseTableFromCfg(&context, adapter);
  ReleaseCfgLocks(&context);
  fuzz::Require(ItemsWhole(context), "every kept item fits its data bytes");
  return 0;
}
