/*
 * Decides whether an adapter's job may go on. The production-test state comes first, then the last
 * adjustment of the profile to the chip, then either the node ID file or the support for the
 * chosen options; the first nonzero result ends the check. The option step compares the run's
 * flags with the capabilities in the profile, so the profile must be set up before.
 */
#include "patch/adapter/pg_para_check.h"

#include "patch/adapter/chip_profile.h"
#include "patch/adapter/chip_tested.h"
#include "patch/autoload/mac_sources.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"

namespace {

// A row refuses only when its option was given and the capability it needs is 0.
constexpr PgParaRefusal kRefusals[] = {
    {"This Ethernet Controller Dose Not Support Command /wreepfss\n",
     [](const IoRequest& c) { return c.HwSuppFss == 0 && c.Flags.WrEepFss != 0; }},
    {"This Ethernet Controller Dose Not Support Command /wreffss\n",
     [](const IoRequest& c) { return c.HwSuppFss == 0 && c.Flags.WrEfFss != 0; }},
    {"This Ethernet Controller Dose Not Support Command /wreffhs\n",
     [](const IoRequest& c) { return c.HwSuppFhs == 0 && c.Flags.WrEfFhs != 0; }},
};

// The chip's production-test state; ignored in test mode.
uint32_t CheckTestState(IoRequest* context, Adapter* adapter) {
  // The check is called in test mode too; only its result is dropped.
  const uint32_t result = CheckChipTested(context, adapter);
  return context->Flags.TestMode != 0 ? 0 : result;
}

// The node ID from a map or text file, when one of those sources was chosen.
uint32_t WriteNodeIdFromFile(IoRequest* context, Adapter* adapter) {
  // The map file wins when both sources are chosen.
  if (context->Flags.MacFromMap != 0) {
    const uint32_t result = GetInfoFromMap(context, adapter);
    if (result != 0) {
      Report(context, DBG_ALWAYS, 0, "Write NodeId From Map File Fail !!!\n");
    }
    return result;
  }
  const uint32_t result = GetNodeIdFromFile(context);
  if (result != 0) {
    Report(context, DBG_ALWAYS, 0, "Write NodeId From File Fail !!!\n");
  }
  return result;
}

uint32_t CheckOptionSupport(const IoRequest& context) {
  for (const PgParaRefusal& refusal : kRefusals) {
    if (refusal.refuses(context)) {
      Report(&context, DBG_INFO, 0, "%s", refusal.text);
      return E_PG_COMMAND_INVALID;
    }
  }
  return 0;
}

}  // namespace

std::span<const PgParaRefusal> PgParaRefusals() {
  return kRefusals;
}

uint32_t PgParaCheck(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "PgParaCheck");
  if (context->Flags.TestMode != 0) {
    Report(context, DBG_ALWAYS, kColorDarkYellow, " --- Test Mode ---\n");
  }
  if (uint32_t result = CheckTestState(context, adapter); result != 0) {
    return result;
  }
  // Placed after the test state, so a refused chip keeps its profile unadjusted.
  ModifyHwParaByChip(context, adapter);
  // The file's result is returned directly, so the option table is consulted only when neither
  // source is chosen.
  if (context->Flags.MacFromMap != 0 || context->Flags.MacFromText != 0) {
    return WriteNodeIdFromFile(context, adapter);
  }
  return CheckOptionSupport(*context);
}
