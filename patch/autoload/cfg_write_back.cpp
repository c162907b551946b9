#include "patch/autoload/cfg_write_back.h"

#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/cfg_write_plan.h"
#include "patch/device/nic_mac_address.h"

uint32_t WriteBackCfgFiles(IoRequest* context, const ItemTable& cfg, const RewriteHooks* hooks) {
  const uint32_t result = RewriteCfgFiles(context, cfg, hooks);
  ReleaseCfgLocks(context);
  return result;
}

uint32_t UpdateCfgFile(IoRequest* context, Adapter* adapter, const ItemTable& cfg) {
  UpdateNicMacAddress(context, adapter);
  return WriteBackCfgFiles(context, cfg);
}

void WriteBackCfgFilesOnce(IoRequest* context, CfgWriteBackOnce& back, const ItemTable& cfg) {
  if (!back.due || back.done) {
    return;
  }
  back.done = true;
  // From here on the medium may hold the node ID: a pool's address is no longer given back.
  context->PoolMayHold = 1;
  back.result = WriteBackCfgFiles(context, cfg);
}
