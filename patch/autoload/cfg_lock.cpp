#include "patch/autoload/cfg_lock.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "patch/autoload/file_rewrite.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"

namespace {

constexpr size_t kCfgLockSlot = 0;
constexpr size_t kNodeIdLockSlot = 1;

bool Hold(IoRequest* context, size_t slot, const char* path) {
  if (context->CfgLockHandles[slot] != 0 || path == nullptr) {
    return true;
  }
  // Resolved once: the lock and the rewrite then act on one file even if the link moves.
  const std::string target = FileBehindLinks(path);
  auto& stored = context->CfgLockTargets[slot];
  if (target.size() >= stored.size()) {
    return false;
  }
  bool busy = false;
  int fd = TryLockFile(target, busy);
  if (fd < 0 && busy) {
    // Another run is between its CFG read and its write-back: wait for its node ID.
    Report(context, DBG_ALWAYS, kColorDarkYellow, "Waiting for another run to update %s ...\n",
           path);
    fd = LockFile(target);
  }
  if (fd < 0) {
    return false;
  }
  context->CfgLockHandles[slot] = fd + 1;
  std::ranges::copy(target, stored.begin());
  stored[target.size()] = '\0';
  return true;
}

// The slot of `path` among the run's files, or none.
std::optional<size_t> SlotOf(const IoRequest& context, const char* path) {
  if (path == nullptr) {
    return std::nullopt;
  }
  if (context.CfgFileName != nullptr && std::strcmp(path, context.CfgFileName) == 0) {
    return kCfgLockSlot;
  }
  if (context.NodeIdCfgFileName != nullptr && std::strcmp(path, context.NodeIdCfgFileName) == 0) {
    return kNodeIdLockSlot;
  }
  return std::nullopt;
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
  for (size_t slot = 0; slot < context->CfgLockHandles.size(); ++slot) {
    int32_t& handle = context->CfgLockHandles[slot];
    if (handle != 0) {
      UnlockFile(handle - 1);
      handle = 0;
    }
    context->CfgLockTargets[slot][0] = '\0';
  }
}

std::string CfgFileTarget(const IoRequest& context, const char* path) {
  if (path == nullptr) {
    return {};
  }
  if (const std::optional<size_t> slot = SlotOf(context, path);
      slot && context.CfgLockHandles[*slot] != 0 && context.CfgLockTargets[*slot][0] != '\0') {
    return context.CfgLockTargets[*slot].data();
  }
  return FileBehindLinks(path);
}
