/*
 * Tells the user in red that a step or a whole command cannot be done, and returns a failure code
 * the caller can pass on.
 */
#include "patch/base/not_built.h"

#include "patch/base/print.h"
#include "patch/base/result_record.h"

// Prints no result line, even under /log, unlike the command form.
uint32_t ReportNotBuilt(const IoRequest* context, const Adapter* adapter, const char* what) {
  Report(context, DBG_ALWAYS, kColorRed, "#%d %s is not built yet\n", adapter->NicIndex, what);
  return kNotBuiltResult;
}

uint32_t ReportCommandNotBuilt(const IoRequest* context, const char* message) {
  Report(context, DBG_ALWAYS, kColorRed, "%s", message);
  if (context->LogResult != 0) {
    PrintResult(kNotBuiltResult, context->LogFile, context->BrandName);
  }
  return kNotBuiltResult;
}
