#pragma once

#include "launcher/resource_ids.h"

// Identifiers and texts of Tarnwick's dialogs, icons and strings. The numbers are the resource
// identifiers the program has always used; widgets carry them as their object names.

namespace tarnwick {

// Dialogs
inline constexpr int kIddAboutBox = IDD_ABOUTBOX;
inline constexpr int kIddDisableSetting = IDD_DISABLE_SETTING;
inline constexpr int kIddUpgrade = IDD_UPGRADE;

// Controls
inline constexpr int kIdOk = 1;
inline constexpr int kIdcMessage = IDC_MESSAGE;
inline constexpr int kIdcSuccessIcon = IDC_SUCCESS_ICON;
inline constexpr int kIdcFailureIcon = IDC_FAILURE_ICON;
inline constexpr int kIdcFwUpgrade = IDC_FW_UPGRADE;

// Icons
inline constexpr int kIdrMainFrame = IDR_MAINFRAME;
inline constexpr int kIdiSuccess = IDI_SUCCESS;
inline constexpr int kIdiFailure = IDI_FAILURE;

// Strings and menu commands
inline constexpr int kIdsAboutBox = IDS_ABOUTBOX;
inline constexpr int kIdmAboutBox = IDM_ABOUTBOX;

inline constexpr char kAppCaption[] = TEXT_APP_CAPTION;
inline constexpr char kFwUpgradeButton[] = TEXT_FW_UPGRADE;
inline constexpr char kOkButton[] = TEXT_OK;
inline constexpr char kAboutMenuItem[] = TEXT_ABOUT_MENU_ITEM;  // string 101
inline constexpr char kAboutCaption[] = TEXT_ABOUT_CAPTION;
inline constexpr char kAboutVersion[] = TEXT_ABOUT_VERSION;
inline constexpr char kAboutNotice[] = TEXT_ABOUT_NOTICE;
inline constexpr char kFileVersion[] = VERSION_TEXT;

// Result dialog
inline constexpr char kTemplateResultText[] = TEXT_TEMPLATE_RESULT;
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
