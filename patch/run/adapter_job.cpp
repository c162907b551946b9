#include "patch/run/adapter_job.h"

#include "patch/adapter/chip_profile.h"
#include "patch/adapter/component_check.h"
#include "patch/adapter/driver_version.h"
#include "patch/adapter/internal_variables.h"
#include "patch/adapter/pg_para_check.h"
#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/pool_steps.h"
#include "patch/base/command_codes.h"
#include "patch/base/not_built.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"
#include "patch/device/borrow_sff.h"
#include "patch/device/patch_code.h"
#include "patch/flash/pg_flash.h"
#include "patch/flows/efuse_flow.h"
#include "patch/flows/pg_eeprom.h"
#include "patch/host/driver_install.h"
#include "patch/host/pg_mode.h"
#include "patch/run/job_commands.h"
#include "patch/trace/adapter_trace.h"

namespace {

// Transfer limits of a driver too old for the chip: the software waveform and short transfers.
constexpr uint16_t kOldDriverMaxRegSize = 64;
constexpr uint32_t kOldDriverMaxFlashSize = 64;

struct Job {
  IoRequest* context;
  Adapter* adapter;
  JobForm form;

  int32_t& Result() const { return context->Results[adapter->NicIndex]; }
};

void PrintResultIfLogged(const IoRequest* context, uint32_t code) {
  if (context->LogResult != 0) {
    PrintResult(code, context->LogFile, context->BrandName);
  }
}

// Ends the job early: the adapter's result line, and the outcome for the caller.
JobOutcome Stop(const Job& job) {
  PrintResultIfLogged(job.context, static_cast<uint32_t>(job.Result()));
  return {JobEnd::kStopped, 0};
}

// Stores `result` as the adapter's outcome; true when it is a failure.
bool Failed(const Job& job, uint32_t result) {
  job.Result() = static_cast<int32_t>(result);
  return result != 0;
}

// A driver too old for the chip still works, with short transfers.
void CheckDriver(const Job& job) {
  IoRequest* c = job.context;
  if (CheckDriverVersion(c, job.adapter, c->OsVersion) == 0) {
    return;
  }
  Report(c, DBG_ALWAYS, kColorRed, "Korvane USB NIC driver verion mismatch !!!\n");
  Report(c, DBG_ALWAYS, kColorRed, "Newer driver is preferred ...\n");
  c->MaxRegSizeRW = kOldDriverMaxRegSize;
  c->Flash.FlashSwWaveform = 1;
  c->Flash.MaxFlashWrSize = kOldDriverMaxFlashSize;
  c->Flash.MaxFlashRdSize = kOldDriverMaxFlashSize;
}

// False when the job must stop (the adapter's result is then set).
bool CheckInstallation(const Job& job) {
  IoRequest* c = job.context;
  bool dateOk = false;
  if (!CheckDriverInstall(c, dateOk, c->OsVersion)) {
    Report(c, DBG_ALWAYS, kColorRed, " CheckDriverInstall Failed!\n");
    job.Result() = E_PG_CHECK_DRIVER_INST;
    return false;
  }
  if (!dateOk) {
    Report(c, DBG_ALWAYS, kColorRed, "INF file driver date mismatch!!!\n");
    Report(c, DBG_ALWAYS, kColorRed, "Newer driver is preferred ...\n");
  }
  return true;
}

// The flows are wired in with the storage work they belong to; until then each one says so
// and fails.
uint32_t ProgramFlash(const Job& job) {
  return PgFlash(job.context, job.adapter);
}
uint32_t ProgramEfuseFlow(const Job& job) {
  return ProgramEfuse(job.context, job.adapter);
}
uint32_t ProgramEepromFlow(const Job& job) {
  return ProgramEeprom(job.context, job.adapter);
}

// The flash branch. False when the job must stop.
bool FlashBranch(const Job& job) {
  IoRequest* c = job.context;
  if (c->Flash.HwSuppFlash <= 0) {
    Report(c, DBG_ALWAYS, kColorRed, "PG Flash is not supported in this chip!!!\n");
    job.Result() = E_PG_NOT_SUPPORT_MODE;
    PrintResultIfLogged(c, E_PG_NOT_SUPPORT_MODE);
    return true;
  }
  if (c->Flash.FlashSwWaveform == 0 && Failed(job, KV_ISRAM_PatchPGFlash(c, job.adapter))) {
    Report(c, DBG_ALWAYS, kColorRed, "Submit patch code for flash Failed!!!\n");
    return false;
  }
  if (!Failed(job, ProgramFlash(job))) {
    return true;
  }
  if (job.form == JobForm::kParallel) {
    PrintResultIfLogged(c, static_cast<uint32_t>(job.Result()));
    return true;
  }
  return false;
}

void EfuseBranch(const Job& job) {
  if (Failed(job, ProgramEfuseFlow(job))) {
    PrintResultIfLogged(job.context, static_cast<uint32_t>(job.Result()));
  }
}

void EepromBranch(const Job& job) {
  IoRequest* c = job.context;
  if (c->Eeprom.HwSuppEeprom <= 0) {
    Report(c, DBG_ALWAYS, kColorRed, "This chip does not support EEPROM!!!\n");
    job.Result() = E_PG_EEPROM_NOT_SUPPORT;
    PrintResultIfLogged(c, E_PG_EEPROM_NOT_SUPPORT);
    return;
  }
  if (Failed(job, ProgramEepromFlow(job))) {
    PrintResultIfLogged(c, static_cast<uint32_t>(job.Result()));
  }
}

// The storage flow of the target. False when the job must stop.
bool TargetFlow(const Job& job) {
  const uint32_t target = job.context->PgTarget;
  if ((target & PG_TARGET_FLASH) != 0) {
    return FlashBranch(job);
  }
  if (job.form == JobForm::kParallel) {
    return true;
  }
  if ((target & PG_TARGET_EFUSE) != 0) {
    EfuseBranch(job);
  } else {
    EepromBranch(job);
  }
  return true;
}

// Checks before programming mode. False when the job must stop.
bool PreparationSteps(const Job& job) {
  IoRequest* c = job.context;
  CheckDriver(job);
  if (!CheckInstallation(job)) {
    return false;
  }
  if (Failed(job, PgParaCheck(c, job.adapter))) {
    return false;
  }
  if (Failed(job, CheckComponent(c, job.adapter))) {
    Report(c, DBG_ALWAYS, kColorRed, "Check Component Failed !!!\n");
    return false;
  }
  if (c->Flags.ShowRecordKinds != 0) {
    DumpInternalVariables(c);
  }
  return true;
}

// Programming mode, patch code, the flow, and programming mode left. False when the job must
// stop.
bool ProgrammingSteps(const Job& job) {
  IoRequest* c = job.context;
  EnterPGMode(c, job.adapter);
  if (Failed(job, KV_ISRAM_SubmitPatchCode(c, job.adapter))) {
    Report(c, DBG_ALWAYS, kColorRed, "Submit patch code Failed!!!\n");
    return false;
  }
  TraceMediumBefore(c, job.adapter);
  const bool flowed = TargetFlow(job);
  TraceMediumAfter(c, job.adapter);
  if (!flowed) {
    return false;
  }
  LeavePGMode(c, job.adapter);
  return true;
}

// A register, PHY, reset, LED or debug command of the one adapter chosen with /#, which runs
// instead of programming.
const JobCommand* SelectedCommand(const Job& job) {
  if (job.form != JobForm::kSerial || job.context->NicSelected == 0) {
    return nullptr;
  }
  return FindJobCommand(job.context->Command);
}

JobOutcome RunJobSteps(IoRequest* context, Adapter* adapter, JobForm form) {
  const Job job{context, adapter, form};
  // The hardware check picks its TCR read by this adapter's bcdDevice, not by the last one
  // the search identified.
  context->BcdDevice = adapter->BcdDevice;
  if (Failed(job, SetupChipProfile(context, adapter))) {
    Report(context, DBG_ALWAYS, kColorRed, "Not Support This Adapter!!!\n");
    return Stop(job);
  }
  if (const JobCommand* command = SelectedCommand(job); command != nullptr) {
    const uint32_t code = command->run(context, adapter);
    if (IsPhyCommandFailure(code)) {
      return {JobEnd::kFinished, code};
    }
    return {JobEnd::kCommand, code};
  }
  const bool finished = PreparationSteps(job) && ProgrammingSteps(job);
  // A flow that stopped before its CFG write-back still holds the allocation locks.
  ReleaseCfgLocks(context);
  const int32_t before = job.Result();
  job.Result() =
      static_cast<int32_t>(FinishPoolAddress(context, adapter, static_cast<uint32_t>(before)));
  if (!finished || job.Result() != before) {
    return Stop(job);
  }
  return {JobEnd::kFinished, 0};
}

}  // namespace

JobOutcome RunAdapterJob(IoRequest* context, Adapter* adapter, JobForm form) {
  TraceJobStart(context, adapter);
  const JobOutcome outcome = RunJobSteps(context, adapter, form);
  TraceJobEnd(context, adapter);
  return outcome;
}
