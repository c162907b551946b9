/*
 * Prints a red line naming the adapter's index and the unbuilt feature, then returns
 * kNotBuiltResult.
 */
#include "patch/run/not_built.h"

#include "patch/run/print.h"

uint32_t ReportNotBuilt(const IoRequest* context, const Adapter* adapter, const char* what) {
  Report(context, DBG_ALWAYS, kColorRed, "#%d %s is not built yet\n", adapter->NicIndex, what);
  return kNotBuiltResult;
}
