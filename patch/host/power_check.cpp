/*
 * Decides from the host's power source whether a run may start. The bypass flag is tested first,
 * so no power query is made when it is set, and a failed query lets the run go on.
 */
#include "patch/host/power_check.h"

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"
#include "platform/console.h"
#include "platform/power.h"

uint32_t CheckPowerStatus(IoRequest* context, const platform::HostEnvironment& env) {
  if (context->Flags.NoCheckAc != 0) {
    Report(context, DBG_INFO, 0, "Bypass Check Power Status!!!\n");
    return 0;
  }
  const platform::PowerQuery power = platform::QuerySystemPowerStatus(env);
  if (!power.ok) {
    Report(context, DBG_INFO, kColorRed, "Power Status: Unknown\n");
    if (!power.error.empty()) {
      Report(context, DBG_TRACE, 0, "%s\n", power.error.c_str());
    }
    return 0;
  }
  if (power.status.ACLineStatus == platform::kAcLineOnline) {
    Report(context, DBG_INFO, 0, "Power Status: AC Power\n");
    return 0;
  }
  // Offline and unknown (255) alike: only a known mains supply is safe for a burn.
  Report(context, DBG_INFO, kColorRed, "Please Plug-In AC Power Cord!!!\n");
  // The refusal is returned with or without this record; LogResult decides only whether the result
  // line is added.
  if (context->LogResult != 0) {
    PrintResult(E_PG_CHECK_AC_POWER, context->LogFile, context->BrandName);
  }
  return E_PG_CHECK_AC_POWER;
}
