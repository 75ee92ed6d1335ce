' The control from a script host: created by its ProgID, driven through
' its properties and methods as a script would. Each failed check ends the
' script with its own exit code, since cscript itself exits 0 on errors.
Option Explicit
On Error Resume Next

Sub Check(code, ok, what)
  If Err.Number <> 0 Then
    WScript.Echo "check " & code & " (" & what & "): error " & Hex(Err.Number) & " " & Err.Description
    Err.Clear
    WScript.Quit code
  End If
  If Not ok Then
    WScript.Echo "check " & code & " failed: " & what
    WScript.Quit code
  End If
End Sub

Dim map
Set map = CreateObject("ORVANE.OrvaneCtrl.1")
Check 10, IsObject(map), "CreateObject"

' Defaults of a new control.
Check 11, map.ReadyState = 1, "ReadyState"
Check 12, map.ZoomLevel = 0 And map.xCenter = 3584 And map.yCenter = 2048, "default view"
Check 13, map.MapFile = 0 And map.DrawStatics = False, "default map"

' Properties and methods.
map.MapFile = 2
map.SetCenter 1000, 800
map.ZoomLevel = 1
map.DrawStatics = True
Check 20, map.MapFile = 2 And map.xCenter = 1000 And map.yCenter = 800, "view set"
Check 21, map.ZoomLevel = 1 And map.DrawStatics, "zoom and statics"
map.ZoomIn
Check 22, map.ZoomLevel = 2, "ZoomIn"
map.ZoomOut
map.ZoomOut
Check 23, map.ZoomLevel = 0, "ZoomOut"
map.xCenter = 5000   ' outside map 2: ignored
Check 24, map.xCenter = 1000, "a centre outside the map is refused"
Check 25, map.GetCenterBlock = (1000 \ 8) * 512 + 800 \ 8, "GetCenterBlock"

' By-reference arguments: variables come back changed.
Dim x, y
x = 0 : y = 0
map.GetCenter x, y
Check 30, x = 1000 And y = 800, "GetCenter"
Dim px, py
px = 160 : py = 120
map.CtrlToMap px, py
Check 31, px = map.CtrlToMapX(160) And py = map.CtrlToMapY(120), "CtrlToMap"
Check 32, map.MapToCtrlX(px) >= 0 And map.MapToCtrlY(py) >= 0, "MapToCtrl"

' Overlays.
Dim index
index = map.AddDrawObject(1000, 800, 1, 3, &HFF)
Check 40, index = 0, "AddDrawObject"
Check 41, map.RemoveDrawObject(1000, 800, 1, 3, &HFF), "RemoveDrawObject"
Check 42, Not map.RemoveDrawObjectAt(0), "RemoveDrawObjectAt on an empty list"
Check 43, map.AddDrawRect(990, 790, 20, 20, 0, &HFF00&) = 0, "AddDrawRect"
map.RemoveDrawRects
Check 44, Not map.RemoveDrawRectAt(0), "RemoveDrawRects"

' Client files: strings in and out.
Check 50, map.SetCustomMulPath(0, "C:\elsewhere\map0.mul"), "SetCustomMulPath"
Check 51, map.GetCustomMulPath(0) = "C:\elsewhere\map0.mul", "GetCustomMulPath"
Check 52, map.GetCustomMulPath(9999) = "", "GetCustomMulPath out of range"
Check 53, map.GetMapHeight(1000, 800) = 0, "GetMapHeight without client files"

' Errors a script sees.
Dim failure
map.ReadyState = 4
failure = Err.Number : Err.Clear
Check 60, failure <> 0 And map.ReadyState = 1, "putting ReadyState fails"
map.ZoomLevel = "not a number"
failure = Err.Number : Err.Clear
Check 61, failure = 13, "type mismatch, error " & failure
Check 62, map.ZoomLevel = 0, "unchanged after a failed put"

Set map = Nothing
WScript.Echo "script test passed"
WScript.Quit 0
