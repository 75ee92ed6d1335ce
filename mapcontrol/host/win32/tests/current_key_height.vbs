' A script host reads a height from the client the control finds by
' itself: cscript current_key_height.vbs X Y EXPECTED. Exits 0 when the
' control's GetMapHeight(X, Y) on map 2 is EXPECTED, else 1.
Option Explicit
On Error Resume Next
Dim map, height
Set map = CreateObject("ORVANE.OrvaneCtrl.1")
If Err.Number <> 0 Then
  WScript.Echo "CreateObject: error " & Hex(Err.Number) & " " & Err.Description
  WScript.Quit 2
End If
map.MapFile = 2
height = map.GetMapHeight(CInt(WScript.Arguments(0)), CInt(WScript.Arguments(1)))
WScript.Echo "height " & height
If Err.Number <> 0 Or height <> CInt(WScript.Arguments(2)) Then WScript.Quit 1
WScript.Quit 0
