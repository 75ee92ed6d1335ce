' Prints the bits of the script host (x86 or AMD64) and, given a client
' directory, the height of cell (3, 5) of its map 0, read through the control.
Option Explicit
Dim arch, map
arch = CreateObject("WScript.Shell").Environment("Process")("PROCESSOR_ARCHITECTURE")
If WScript.Arguments.Count = 0 Then
  WScript.Echo arch
  WScript.Quit 0
End If
Set map = CreateObject("ORVANE.OrvaneCtrl.1")
map.SetClientPath WScript.Arguments(0)
map.MapFile = 0
WScript.Echo arch & " " & map.GetMapHeight(3, 5)
