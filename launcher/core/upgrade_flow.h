#pragma once

#include <cstdint>

#include "launcher/core/launcher_settings.h"
#include "platform/power.h"

namespace tarnwick {

// The message boxes of the upgrade, and what either edition needs to draw one.
enum class Prompt : std::uint8_t { kLowBattery = 0, kUnknownPower = 1, kConfirm = 2 };
enum class PromptIcon : std::uint8_t { kError = 0, kWarning = 1 };
enum class PromptButtons : std::uint8_t { kOk = 0, kOkCancel = 1, kRetryCancel = 2 };
enum class Answer : std::uint8_t { kOk = 0, kCancel = 1, kRetry = 2 };

struct PromptSpec {
  Prompt prompt;
  const char* caption;
  const char* text;
  PromptIcon icon;
  PromptButtons buttons;
  Answer defaultAnswer;
  bool ownedByMainDialog;  // else a box of its own on the desktop
};

const PromptSpec& SpecOf(Prompt prompt);

// What the upgrade needs from a windowing system.
class UpgradeUi {
 public:
  virtual ~UpgradeUi() = default;
  // Shows a modal message box; closing it or Escape answers Cancel when it has Cancel.
  virtual Answer Ask(const PromptSpec& spec) = 0;
  // Shows the result dialog modally: it runs the tool and shows the outcome until OK.
  virtual void ShowResultDialog() = 0;
};

// Everything after the press of the big button, once the main dialog has been ended: the power
// check (Retry asks again), the confirmation and the result dialog.
void RunUpgrade(UpgradeUi& ui, const LauncherSettings& settings);

// The power status, asked again after a failing query up to settings.powerQueryAttempts times.
platform::PowerQuery ReadPowerStatus(const LauncherSettings& settings);

}  // namespace tarnwick
