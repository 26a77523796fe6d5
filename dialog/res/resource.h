// Resource and control ids of the program, in blocks by kind.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_ROMTRIM_DIALOG 102

// Strings.
#define IDS_ABOUTBOX 101

// Icons.
#define IDR_MAINFRAME 128

// System-menu commands (below 0xF000, a multiple of 16).
#define IDM_ABOUTBOX 0x0010

// Controls of the main dialog, in tab order.
#define IDC_INPUT_LABEL 1000
#define IDC_INPUT_LIST 1001
#define IDC_MULT_INPUT 1002
#define IDC_OUTPUT_LABEL 1003
#define IDC_OUTPUT_LIST 1004
#define IDC_MODE_GROUP 1007
#define IDC_NEW_FILE 1008
#define IDC_OVERWRITE 1009
#define IDC_TRIM_ROM 1010
#define IDC_PROGRESS 1011

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
