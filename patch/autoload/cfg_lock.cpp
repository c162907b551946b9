#include "patch/autoload/cfg_lock.h"

#include <string>

#include "patch/autoload/file_rewrite.h"
#include "patch/run/command_codes.h"
#include "patch/run/print.h"

namespace {

constexpr size_t kCfgLockSlot = 0;
constexpr size_t kNodeIdLockSlot = 1;

bool Hold(IoRequest* context, size_t slot, const char* path) {
  if (context->CfgLockHandles[slot] != 0 || path == nullptr) {
    return true;
  }
  bool busy = false;
  int fd = TryLockFile(path, busy);
  if (fd < 0 && busy) {
    // Another run is between its CFG read and its write-back: wait for its node ID.
    Report(context, DBG_ALWAYS, kColorDarkYellow, "Waiting for another run to update %s ...\n",
           path);
    fd = LockFile(path);
  }
  if (fd < 0) {
    return false;
  }
  context->CfgLockHandles[slot] = fd + 1;
  return true;
}

}  // namespace

bool CfgAllocates(const IoRequest& context) {
  return context.Command == CMD_WRITE && context.Flags.CfgUnchanged == 0 &&
         context.CompareCfgName == nullptr;
}

bool AcquireCfgLocks(IoRequest* context) {
  // Always in this order, so two runs never wait for each other crosswise.
  if (context->Flags.MacFromNodeIdFile != 0 &&
      !Hold(context, kNodeIdLockSlot, context->NodeIdCfgFileName)) {
    return false;
  }
  return Hold(context, kCfgLockSlot, context->CfgFileName);
}

void ReleaseCfgLocks(IoRequest* context) {
  for (int32_t& handle : context->CfgLockHandles) {
    if (handle != 0) {
      UnlockFile(handle - 1);
      handle = 0;
    }
  }
}
