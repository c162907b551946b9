#pragma once

// Identifiers and texts of Tarnwick's dialogs, icons and strings. The numbers are the resource
// identifiers the program has always used; widgets carry them as their object names.

namespace tarnwick {

// Dialogs
inline constexpr int kIddAboutBox = 100;
inline constexpr int kIddDisableSetting = 151;
inline constexpr int kIddUpgrade = 155;

// Controls
inline constexpr int kIdOk = 1;
inline constexpr int kIdcSuccessIcon = 1001;
inline constexpr int kIdcFailureIcon = 1006;
inline constexpr int kIdcFwUpgrade = 1007;

// Icons
inline constexpr int kIdrMainFrame = 136;
inline constexpr int kIdiSuccess = 150;
inline constexpr int kIdiFailure = 154;

// Strings and menu commands
inline constexpr int kIdsAboutBox = 101;
inline constexpr int kIdmAboutBox = 0x0010;

inline constexpr char kAppCaption[] = "Tarnwick Tool";
inline constexpr char kFwUpgradeButton[] = "FW Upgrade";
inline constexpr char kOkButton[] = "OK";
inline constexpr char kAboutMenuItem[] = "&About Tarnwick...";  // string 101
inline constexpr char kAboutCaption[] = "About Tarnwick Tool";
inline constexpr char kAboutVersion[] = "Tarnwick Tool, Version 1.4";
inline constexpr char kAboutNotice[] = "Copyright (C) Korvane. All rights reserved.";
inline constexpr char kFileVersion[] = "1.4.0.0";

// Result dialog (the template text has two blanks after "USB")
inline constexpr char kTemplateResultText[] = "USB  Ethernet adapter: FW upgrade Failed!";
inline constexpr char kSuccessText[] = "USB Ethernet adapter: FW upgrade successful!";
inline constexpr char kSuspendText[] = "Need to close Selective Suspend!";
inline constexpr char kFailureText[] = "USB Ethernet adapter: FW upgrade Failed!";
inline constexpr char kCannotOpenLogText[] = "Can't open patch.log!";

// Message boxes
inline constexpr char kLowBatteryCaption[] = "Low Battery";
inline constexpr char kLowBatteryText[] =
    "Unable to proceed. Please make sure the remaining battery is more than 15% or plug in AC "
    "power adapter.";
inline constexpr char kUnknownPowerText[] = "Unknown Power Status!";
inline constexpr char kConfirmText[] = "This change is irreversible. Do you want to continue?";

// The console tool and its log
inline constexpr char kPatchLogName[] = "patch.log";
inline constexpr char kDir64[] = "x64";
inline constexpr char kDir32[] = "x86";
inline constexpr char kPatch64[] = "patch64";
inline constexpr char kPatch32[] = "patch32";

}  // namespace tarnwick
