' Orvane from a script: shows map 2 around cell (1000, 800), reads the
' terrain height there and converts between control pixels and map cells.
' Register ORVANE.OCX first (regsvr32 ORVANE.OCX), then run
'   cscript //nologo orvane-demo.vbs [client directory]
Option Explicit

Dim map
Set map = CreateObject("ORVANE.OrvaneCtrl.1")

' Without a directory the control uses the client found in the registry.
If WScript.Arguments.Count > 0 Then map.SetClientPath WScript.Arguments(0)

map.MapFile = 2
map.SetCenter 1000, 800
map.ZoomLevel = 1
map.DrawStatics = True

Dim x, y
map.GetCenter x, y
WScript.Echo "centre: " & x & ", " & y & " (block " & map.GetCenterBlock & ")"
WScript.Echo "height at the centre: " & map.GetMapHeight(x, y)

' Control pixels and map cells, both ways. CtrlToMap changes its arguments.
Dim px, py
px = 10 : py = 20
map.CtrlToMap px, py
WScript.Echo "pixel (10, 20) shows cell (" & px & ", " & py & ")"
WScript.Echo "cell (1000, 800) is at pixel (" & map.MapToCtrlX(1000) & ", " & map.MapToCtrlY(800) & ")"

' A marker on the centre, and where the map file comes from.
map.AddDrawObject 1000, 800, 1, 3, RGB(255, 0, 0)
WScript.Echo "map file: " & map.GetCustomMulPath(0)

Set map = Nothing
WScript.Echo "done"
