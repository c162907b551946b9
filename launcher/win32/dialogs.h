#pragma once

#include <windows.h>

#include "launcher/core/launcher_settings.h"
#include "launcher/core/upgrade_flow.h"

// The Windows edition's dialogs: plain dialog procedures over the templates of tarnwick.rc.
namespace tarnwick::win32 {

// The main dialog (155): its button ends it and runs the upgrade.
void RunUpgradeDialog(const LauncherSettings& settings);

// The result dialog (151): its initialisation runs the tool; it stays until OK.
void RunResultDialog(HWND owner, const LauncherSettings& settings);

// The About box (100).
void RunAboutDialog(HWND owner);

// A message box of the upgrade, in English; `mainDialog` owns the ones that have an owner.
Answer AskPrompt(HWND mainDialog, const PromptSpec& spec);

// Gives a dialog the application icon (136), big and small.
void SetApplicationIcon(HWND dialog);

}  // namespace tarnwick::win32
