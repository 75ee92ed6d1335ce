#pragma once
// Identifiers of the viewer's resources and commands, shared by the
// resource script and the code.

// The first icon of the program is the one the shell shows for it.
#define IDI_VIEWER 1

#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 101
#define IDD_GOTO 102
#define IDD_MARKERS 103
#define IDD_EXPORT 104
#define IDD_PROGRESS 105

#define IDC_GOTO_X 201
#define IDC_GOTO_Y 202
#define IDC_GOTO_RANGE 203
#define IDC_MESSAGE 210
#define IDC_STATUS 211
#define IDC_MAP_HOST 212
#define IDC_MAP_CLIP 213
#define IDC_MARKER_LIST 220
#define IDC_MARKER_NAME 221
#define IDC_MARKER_GOTO 222
#define IDC_MARKER_RENAME 223
#define IDC_MARKER_COLOUR 224
#define IDC_MARKER_DELETE 225
#define IDC_MARKER_DELETE_ALL 226
#define IDC_MARKER_IMPORT 227
#define IDC_MARKER_EXPORT 228
#define IDC_MARKER_TITLE 229
#define IDC_EXPORT_VIEW 240
#define IDC_EXPORT_RECTANGLE 241
#define IDC_EXPORT_WHOLE_MAP 242
#define IDC_EXPORT_ZOOM 243
#define IDC_EXPORT_SIZE 244
#define IDC_PROGRESS_BAR 250
#define IDC_PROGRESS_TEXT 251

#define ID_FILE_OPEN_CLIENT 1001
#define ID_FILE_SAVE_VIEW 1002
#define ID_FILE_EXIT 1003
#define ID_FILE_EXPORT 1004
#define ID_MAP_0 1010
#define ID_MAP_1 1011
#define ID_MAP_2 1012
#define ID_MAP_3 1013
#define ID_VIEW_ZOOM_IN 1020
#define ID_VIEW_ZOOM_OUT 1021
#define ID_VIEW_STATICS 1022
#define ID_VIEW_GOTO 1023
#define ID_VIEW_PROPERTIES 1024
#define ID_VIEW_WHOLE_MAP 1025
#define ID_SCROLL_UP 1030
#define ID_SCROLL_RIGHT 1031
#define ID_SCROLL_DOWN 1032
#define ID_SCROLL_LEFT 1033
#define ID_MARKERS_CLEAR 1040
#define ID_MARKERS_WINDOW 1041
#define ID_MARKER_CELL 1042
// The marker shapes in the control's order (1 cross to 6 triangle), then
// the marker colours; each run is consecutive.
#define ID_MARKER_CROSS 1051
#define ID_MARKER_SQUARE 1052
#define ID_MARKER_DIAMOND 1053
#define ID_MARKER_PIXEL 1054
#define ID_MARKER_CIRCLE 1055
#define ID_MARKER_TRIANGLE 1056
#define ID_COLOUR_RED 1061
#define ID_COLOUR_GREEN 1062
#define ID_COLOUR_BLUE 1063
#define ID_COLOUR_YELLOW 1064
#define ID_COLOUR_WHITE 1065
#define ID_COLOUR_BLACK 1066
