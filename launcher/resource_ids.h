/* Resource identifiers and texts of Tarnwick, as plain macros: the resource script of the
   Windows edition reads them through the resource compiler's preprocessor, and resources.h gives
   them their C++ names. */
#ifndef LAUNCHER_RESOURCE_IDS_H
#define LAUNCHER_RESOURCE_IDS_H

#define IDD_ABOUTBOX 100
#define IDD_DISABLE_SETTING 151
#define IDD_UPGRADE 155

#define IDC_MESSAGE 1000
#define IDC_SUCCESS_ICON 1001
#define IDC_FAILURE_ICON 1006
#define IDC_FW_UPGRADE 1007

#define IDR_MAINFRAME 136
#define IDI_SUCCESS 150
#define IDI_FAILURE 154

#define IDS_ABOUTBOX 101
#define IDM_ABOUTBOX 0x0010

#define TEXT_APP_CAPTION "Tarnwick Tool"
#define TEXT_FW_UPGRADE "FW Upgrade"
#define TEXT_OK "OK"
#define TEXT_ABOUT_MENU_ITEM "&About Tarnwick..."
#define TEXT_ABOUT_CAPTION "About Tarnwick Tool"
#define TEXT_ABOUT_VERSION "Tarnwick Tool, Version 1.4"
#define TEXT_ABOUT_NOTICE "Copyright (C) Korvane. All rights reserved."
/* The template text of the result dialog has two blanks after "USB". */
#define TEXT_TEMPLATE_RESULT "USB  Ethernet adapter: FW upgrade Failed!"

#define VERSION_NUMBERS 1, 4, 0, 0
#define VERSION_TEXT "1.4.0.0"

#endif
