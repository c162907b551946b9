/*
 * Reports an operation's start from the constructor and its end from the destructor, so each
 * return path of the enclosing scope is traced.
 */
#include "patch/device/op_trace.h"

#include "patch/base/print.h"

// Keeps the pointers only, so all three must outlive the trace.
OpTrace::OpTrace(const IoRequest* context, const Adapter* adapter, const char* name)
    : context_(context), adapter_(adapter), name_(name) {
  Report(context_, DBG_TRACE, 0, "#%d %s ====>\n", adapter_->NicIndex, name_);
}

OpTrace::~OpTrace() {
  Report(context_, DBG_TRACE, 0, "#%d <==== %s\n", adapter_->NicIndex, name_);
}
