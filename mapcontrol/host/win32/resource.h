#pragma once
// Resource ids of ORVANE.OCX, shared by the .rc file and the code.

#define IDS_ORVANE 1
#define IDS_ORVANE_PPG 2
#define IDS_ORVANE_PPG_CAPTION 200
#define IDB_ORVANE 1
#define IDD_PROPPAGE_ORVANE 200
#define IDC_DRAWSTATICS 201
#define IDC_XCENTER 202
#define IDC_YCENTER 203
#define IDC_ZOOMLEVEL 204
#define IDC_MAPFILE 205
