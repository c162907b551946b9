/*
 * Runs the tool repeatedly and turns what each run logged into the outcome the host displays. Run
 * chooses the directory once, then calls RunOnce until no rerun is asked for or kMaxRuns is
 * reached. Every outcome passes through Show, which also keeps it in shown_, so the value returned
 * is the one last displayed.
 */
#include "launcher/core/run_loop.h"

#include <thread>
#include <vector>

#include "launcher/core/problem_report.h"
#include "launcher/core/result_log.h"
#include "launcher/resources.h"
#include "platform/os_version.h"

namespace tarnwick {
namespace {

constexpr OutcomeView kOutcomeViews[] = {
    {RunOutcome::kTemplate, kTemplateResultText, false},
    {RunOutcome::kSuccess, kSuccessText, true},
    {RunOutcome::kSelectiveSuspend, kSuspendText, false},
    {RunOutcome::kFailure, kFailureText, false},
    {RunOutcome::kCannotOpenLog, kCannotOpenLogText, false},
    {RunOutcome::kNoNewLog, kFailureText, false},
};

RunOutcome FromResult(ResultOutcome result) {
  switch (result) {
    case ResultOutcome::kSuccess:
      return RunOutcome::kSuccess;
    case ResultOutcome::kSelectiveSuspend:
      return RunOutcome::kSelectiveSuspend;
    case ResultOutcome::kFailure:
      break;
  }
  return RunOutcome::kFailure;
}

// A query error is only reported; the flag that came with it still decides the names.
bool AskWindows64(const LauncherSettings& settings) {
  const platform::Windows64Query answer = platform::QueryWindows64(settings.host);
  if (!answer.error.empty()) {
    ReportProblem(answer.error);
  }
  return answer.is64;
}

class Loop {
 public:
  Loop(RunHost& host, const LauncherSettings& settings) : host_(host), settings_(settings) {}

  RunOutcome Run() {
    Show(RunOutcome::kTemplate);
    const std::filesystem::path dir =
        settings_.baseDir / (AskWindows64(settings_) ? kDir64 : kDir32);
    bool again = true;
    // A log that reports 0x1C every time therefore ends after the third run instead of looping
    // forever.
    for (int runs = 0; again && runs < kMaxRuns; ++runs) {
      again = RunOnce(dir);
    }
    return shown_;
  }

 private:
  void Show(RunOutcome outcome) {
    shown_ = outcome;
    host_.Show(outcome);
  }

  // One run of the tool and the reading of its log; true when it asks to be run again.
  bool RunOnce(const std::filesystem::path& dir) {
    const std::string program = AskWindows64(settings_) ? kPatch64 : kPatch32;
    const std::filesystem::path log = dir / kPatchLogName;
    // The stamp has to be taken before the tool starts, or there is nothing to compare the new log
    // with.
    const LogStamp before = StampOf(log);
    // A failed start needs no branch here: an old log is then unchanged and gives kNoNewLog, a
    // missing one gives kCannotOpenLog.
    host_.RunProgram(dir, program);
    // A log the run did not rewrite belongs to an earlier run and says nothing about this one.
    if (before.exists && StampOf(log) == before) {
      Show(RunOutcome::kNoNewLog);
      return false;
    }
    std::vector<std::string> lines;
    if (!ReadLogLines(log, lines)) {
      Show(RunOutcome::kCannotOpenLog);
      return false;
    }
    bool rerun = false;
    for (const std::string& line : lines) {
      const auto result = ClassifyResultLine(line);
      if (!result) {
        continue;
      }
      // Later lines overwrite earlier ones: 0x1C followed by 0x00 leaves success displayed, yet
      // rerun stays true. With no result line, the previous outcome stays displayed.
      Show(FromResult(*result));
      if (*result == ResultOutcome::kSelectiveSuspend) {
        rerun = true;
        std::this_thread::sleep_for(settings_.suspendPause);
      }
    }
    std::this_thread::sleep_for(settings_.afterRunPause);
    return rerun;
  }

  RunHost& host_;
  // Held by reference, so the settings must outlive the Loop, which lives only for the
  // RunPatchLoop call.
  const LauncherSettings& settings_;
  RunOutcome shown_ = RunOutcome::kTemplate;
};

}  // namespace

const OutcomeView& ViewOf(RunOutcome outcome) {
  for (const OutcomeView& view : kOutcomeViews) {
    if (view.outcome == outcome) {
      return view;
    }
  }
  return kOutcomeViews[0];
}

RunOutcome RunPatchLoop(RunHost& host, const LauncherSettings& settings) {
  return Loop(host, settings).Run();
}

}  // namespace tarnwick
