#include "patch/run/parallel_job.h"

#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/run/adapter_job.h"
#include "patch/run/job_clock.h"

namespace {

std::unique_ptr<IoRequest> AllocateContext() {
  return std::unique_ptr<IoRequest>(new (std::nothrow) IoRequest);
}

// The threads of one parallel job and what they return. Every thread started is joined
// before the table goes away, so no thread outlives its parameter.
class ThreadTable {
 public:
  ThreadTable() = default;
  ThreadTable(const ThreadTable&) = delete;
  ThreadTable& operator=(const ThreadTable&) = delete;
  ~ThreadTable() { JoinAll(); }

  // False when the thread could not be started (the parameter's copy is then freed).
  bool Start(IoRequest* context, uint32_t i, std::unique_ptr<IoRequest> copy) {
    params_[i] = ParallelJobParam{i, std::move(copy), &traces_[i % kMaxAdapters]};
    try {
      threads_[i] = std::thread([this, i] { exitCodes_[i] = ParallelJobThread(&params_[i]); });
    } catch (const std::system_error&) {
      params_[i].Copy.reset();
      return false;
    }
    context->ThreadIds[i] =
        static_cast<uint32_t>(std::hash<std::thread::id>{}(threads_[i].get_id()));
    context->ThreadHandles[i] = static_cast<uint64_t>(threads_[i].native_handle());
    return true;
  }

  void JoinAll() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) {
        thread.join();
      }
    }
  }

  // After JoinAll: each started thread's exit code into Results and its trace into Traces; its
  // handle closed.
  void Collect(IoRequest* context, uint32_t started) {
    for (uint32_t i = 0; i < started; ++i) {
      context->Results[i] = static_cast<int32_t>(exitCodes_[i]);
      context->Traces[i % kMaxAdapters] = traces_[i % kMaxAdapters];
      context->ThreadHandles[i] = 0;
    }
  }

 private:
  std::array<ParallelJobParam, kAdapterSlots> params_{};
  std::array<std::thread, kAdapterSlots> threads_{};
  std::array<uint32_t, kAdapterSlots> exitCodes_{};
  // Not the run's context: every next thread's copy is made from that while threads run.
  std::array<AdapterTrace, kMaxAdapters> traces_{};
};

void AnnounceAdapter(const IoRequest* context, uint32_t i) {
  DbgPrint(context, DBG_ALWAYS, "Current select card #%d\n", i);
  LogPrint(context, DBG_ALWAYS, context->LogFile, "*** NicNumber = %d ***\n", i);
}

}  // namespace

uint32_t ParallelJobThread(ParallelJobParam* param) {
  if (!param->Copy) {
    ConsolePrint(nullptr, DBG_ALWAYS, kColorRed, "#%d Out of Resource!!!\n", param->NicIndex);
    return E_PG_OUT_OF_MEMORY;
  }
  const std::unique_ptr<IoRequest> copy = std::move(param->Copy);
  const uint32_t i = param->NicIndex;
  copy->CurrentNic = i;
  RunAdapterJob(copy.get(), &copy->Adapters[i], JobForm::kParallel);
  // Each thread hands back its own slot of the job's table; the join orders that before the
  // run's context takes it.
  if (param->Trace != nullptr) {
    *param->Trace = copy->Traces[i % kMaxAdapters];
  }
  const auto result = static_cast<uint32_t>(copy->Results[i]);
  if ((copy->DbgMsgLevel & DBG_MEMDUMP) != 0 && result != 0) {
    Report(copy.get(), DBG_MEMDUMP, 0, "#%d Start MEM dump\n", i);
    PrintMemoryDump(copy.get());
  }
  return result;
}

uint32_t RunParallelJob(IoRequest* context) {
  return RunParallelJob(context, AllocateContext);
}

uint32_t RunParallelJob(IoRequest* context, ContextAllocator allocate) {
  const JobClock clock;
  ThreadTable threads;
  uint32_t result = 0;
  uint32_t started = 0;
  const auto count = static_cast<uint32_t>(context->AdapterCount);
  for (uint32_t i = 0; i < count && i < kAdapterSlots; ++i) {
    std::unique_ptr<IoRequest> copy = allocate();
    if (!copy) {
      Report(context, DBG_ALWAYS, 0, "#%d Can not allocate ParallelPG memory!!! \n", i);
      result = E_PG_OUT_OF_MEMORY;
      break;
    }
    std::memcpy(static_cast<void*>(copy.get()), context, sizeof(IoRequest));
    AnnounceAdapter(context, i);
    if (!threads.Start(context, i, std::move(copy))) {
      result = E_PG_CHECK_DRIVER_INST;
      break;
    }
    started = i + 1;
  }
  threads.JoinAll();
  threads.Collect(context, started);
  clock.PrintSpentTime(context);
  return result;
}
