// The entry and exit trace lines of the flash operations: "#%d Name ====>" when one starts,
// "#%d <==== Name" (or the operation's own exit form) when it returns, at DBG_TRACE.
#ifndef PATCH_FLASH_FLASH_TRACE_H
#define PATCH_FLASH_FLASH_TRACE_H

#include "patch/base/print.h"

class FlashTrace {
 public:
  FlashTrace(const IoRequest* context, const Adapter* adapter, const char* name,
             const char* exitFormat = "#%d <==== %s\n")
      : context_(context), nic_(adapter->NicIndex), name_(name), exitFormat_(exitFormat) {
    Report(context_, DBG_TRACE, 0, "#%d %s ====>\n", nic_, name_);
  }
  ~FlashTrace() { Report(context_, DBG_TRACE, 0, exitFormat_, nic_, name_); }
  FlashTrace(const FlashTrace&) = delete;
  FlashTrace& operator=(const FlashTrace&) = delete;

 private:
  const IoRequest* context_;
  uint32_t nic_;
  const char* name_;
  const char* exitFormat_;
};

#endif  // PATCH_FLASH_FLASH_TRACE_H
