#include "patch/run/serial_job.h"

#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/run/adapter_job.h"
#include "patch/run/job_clock.h"

namespace {

void AnnounceAdapter(const IoRequest* context) {
  Report(context, DBG_ALWAYS, 0, "\n");
  DbgPrint(context, DBG_ALWAYS, "Current select card #%d\n", context->CurrentNic);
  LogPrint(context, DBG_ALWAYS, context->LogFile, "*** NicNumber = %d ***\n", context->CurrentNic);
}

// Flash work on every adapter is what the parallel job does, one adapter after the other: each
// adapter is tried and keeps its own outcome, whatever the one before it did.
bool EachAdapterOnItsOwn(const IoRequest* context) {
  return context->Flags.All != 0 && (context->PgTarget & PG_TARGET_FLASH) != 0;
}

// The adapters after a stop are not worked on; their records must not read as success.
void MarkNotWorkedOn(IoRequest* context) {
  const int32_t code = context->Results[context->CurrentNic];
  for (uint32_t i = context->CurrentNic + 1; i < static_cast<uint32_t>(context->AdapterCount);
       ++i) {
    if (context->Results[i] == 0) {
      context->Results[i] = code;
    }
  }
}

}  // namespace

uint32_t RunSerialJob(IoRequest* context) {
  context->CurrentNic = context->NicSelected != 0 ? context->SelectedNic : 0;
  uint32_t phyCode = 0;
  for (;;) {
    const JobClock clock;
    AnnounceAdapter(context);
    const JobOutcome outcome =
        RunAdapterJob(context, &context->Adapters[context->CurrentNic], JobForm::kSerial);
    if (outcome.end == JobEnd::kStopped && !EachAdapterOnItsOwn(context)) {
      if (context->Flags.All != 0) {
        MarkNotWorkedOn(context);
      }
      return 0;
    }
    if (outcome.end == JobEnd::kCommand) {
      return outcome.code;
    }
    phyCode = outcome.code;
    ++context->CurrentNic;
    clock.PrintSpentTime(context);
    if (context->Flags.All == 0 ||
        context->CurrentNic >= static_cast<uint32_t>(context->AdapterCount)) {
      return phyCode;
    }
  }
}
