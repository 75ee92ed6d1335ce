#pragma once
// Resource ids of the control's module. Plain macros, because the
// resource script includes this file as well as the C++ code.

// String table.
#define IDS_ORVANE 1
#define IDS_ORVANE_PPG 2
#define IDS_ORVANE_PPG_CAPTION 200

// The property page's dialog and its controls.
#define IDD_PROPPAGE_ORVANE 200
#define IDC_DRAWSTATICS 201
#define IDC_XCENTER 202
#define IDC_YCENTER 203
#define IDC_ZOOMLEVEL 204
#define IDC_MAPFILE 205
