/*
 * Leads the user from the power check through the confirmation to the result dialog, stopping at
 * the first refusal. Prompts are looked up in one table by SpecOf and shown through UpgradeUi, so
 * no windowing code is needed here.
 */
#include "launcher/core/upgrade_flow.h"

#include <thread>

#include "launcher/core/power_check.h"
#include "launcher/core/problem_report.h"
#include "launcher/resources.h"

namespace tarnwick {
namespace {

constexpr PromptSpec kPrompts[] = {
    {Prompt::kLowBattery, kLowBatteryCaption, kLowBatteryText, PromptIcon::kError,
     PromptButtons::kRetryCancel, Answer::kRetry, false},
    {Prompt::kUnknownPower, kAppCaption, kUnknownPowerText, PromptIcon::kError, PromptButtons::kOk,
     Answer::kOk, true},
    {Prompt::kConfirm, kAppCaption, kConfirmText, PromptIcon::kWarning, PromptButtons::kOkCancel,
     Answer::kOk, false},
};

bool PowerAllowsUpgrade(UpgradeUi& ui, const LauncherSettings& settings) {
  for (;;) {
    switch (JudgePowerStatus(ReadPowerStatus(settings))) {
      case PowerVerdict::kGoOn:
        return true;
      case PowerVerdict::kLowBattery:
        if (ui.Ask(SpecOf(Prompt::kLowBattery)) == Answer::kRetry) {
          // Continues the outer for loop, not the switch, so the power status is read afresh
          // before it is judged again.
          continue;
        }
        return false;
      case PowerVerdict::kUnknown:
        // The answer is ignored because this box offers nothing but OK.
        ui.Ask(SpecOf(Prompt::kUnknownPower));
        return false;
    }
  }
}

}  // namespace

const PromptSpec& SpecOf(Prompt prompt) {
  for (const PromptSpec& spec : kPrompts) {
    if (spec.prompt == prompt) {
      return spec;
    }
  }
  return kPrompts[0];
}

void RunUpgrade(UpgradeUi& ui, const LauncherSettings& settings) {
  if (!PowerAllowsUpgrade(ui, settings)) {
    return;
  }
  if (ui.Ask(SpecOf(Prompt::kConfirm)) != Answer::kOk) {
    return;
  }
  ui.ShowResultDialog();
}

platform::PowerQuery ReadPowerStatus(const LauncherSettings& settings) {
  platform::PowerQuery query;
  for (int attempt = 0; attempt < settings.powerQueryAttempts; ++attempt) {
    // Pauses only between attempts: three failing attempts sleep twice.
    if (attempt > 0) {
      std::this_thread::sleep_for(settings.powerRetryPause);
    }
    query = platform::QuerySystemPowerStatus(settings.host);
    if (query.ok) {
      return query;
    }
  }
  // Reached when every attempt failed, or when the attempt count is zero or less and query still
  // holds its defaults.
  ReportProblem("the power status cannot be read" +
                (query.error.empty() ? "" : ": " + query.error));
  return query;
}

}  // namespace tarnwick
