// Entry and exit traces of an operation, "#%d Name ====>\n" when it starts and
// "#%d <==== Name\n" when it returns, at DBG_TRACE on the console and in the log.
#ifndef PATCH_DEVICE_OP_TRACE_H
#define PATCH_DEVICE_OP_TRACE_H

#include "patch/base/io_request.h"

class OpTrace {
 public:
  OpTrace(const IoRequest* context, const Adapter* adapter, const char* name);
  ~OpTrace();
  OpTrace(const OpTrace&) = delete;
  OpTrace& operator=(const OpTrace&) = delete;

 private:
  const IoRequest* context_;
  const Adapter* adapter_;
  const char* name_;
};

#endif  // PATCH_DEVICE_OP_TRACE_H
