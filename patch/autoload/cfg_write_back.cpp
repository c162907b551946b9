/*
 * Rewrites the CFG files and only then releases the CFG locks, whether or not the rewrite
 * succeeded, so a waiting run reads the new values.
 */
#include "patch/autoload/cfg_write_back.h"

#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/cfg_write_plan.h"
#include "patch/autoload/pool_steps.h"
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

void WriteBackCfgFilesOnce(IoRequest* context, const Adapter* adapter, CfgWriteBackOnce& back,
                           const ItemTable& cfg) {
  if (!back.due || back.done) {
    return;
  }
  // Set before the work, so a failed write-back is not tried again.
  back.done = true;
  // Before the CFG locks go: a run waiting for them then finds this address written.
  const uint32_t marked = MarkPoolAddressWritten(context, adapter);
  // Runs even if marking failed; the pool's code then wins over this one.
  const uint32_t rewritten = WriteBackCfgFiles(context, cfg);
  back.result = marked != 0 ? marked : rewritten;
}
