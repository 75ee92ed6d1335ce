; The setup program of Orvane: puts the controls, the patch wizard, the
; samples and the read-me in place, registers each control with the regsvr32
; of its bits, and writes an uninstaller that undoes all of it.
;
; Built by packaging/make-dist.sh, which defines VERSION, OUTFILE and FILES
; (the generated release-files.nsh: one macro per step over the files of
; release.txt and the samples).
;
; Where things go: the 32-bit control, kdpatch.exe, the samples, the read-me
; and the uninstaller into $PROGRAMFILES32\Orvane (the folder may be changed,
; also with /D=); on 64-bit Windows the 64-bit control into
; $PROGRAMFILES64\Orvane. /S installs and uninstalls without a window.
;
; An NSIS setup rather than an MSI: one 32-bit program installs on 32- and
; 64-bit Windows and carries both controls (an MSI package is either 32- or
; 64-bit), and registering through regsvr32 is a plain step here, where an
; MSI needs custom actions for it.

Unicode true
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include x64.nsh
!include "${FILES}"

!define PRODUCT "Orvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
!define SHORTCUTS "$SMPROGRAMS\Orvane"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; An upgrade goes where the installed version is, unless /D= or the folder
; page says otherwise. The uninstall key is in the 32-bit view of the
; registry, which is the one this 32-bit setup reads here.
InstallDir "$PROGRAMFILES32\Orvane"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Orvane developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The 64-bit folder, empty on 32-bit Windows.
Var Dir64

; Runs the regsvr32 of BITS on FILE with OPTIONS (/u to unregister). This
; setup is a 32-bit program: on 64-bit Windows its System32 is SysWOW64, so
; the 64-bit regsvr32 is reached with the redirection turned off.
!macro OrvaneRegsvr32 BITS OPTIONS FILE
  !if ${BITS} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${Else}
      ExecWait '"$SYSDIR\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${EndIf}
  !endif
!macroend

!macro OrvaneRegister BITS FILE
  !insertmacro OrvaneRegsvr32 ${BITS} "" "${FILE}"
  ${If} $0 != 0
    DetailPrint "Registering ${FILE} failed (regsvr32 exit code $0)"
    MessageBox MB_ICONSTOP "Registering ${FILE} failed (regsvr32 exit code $0)." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
!macroend

; Unregistering goes on whatever the result: the uninstaller removes the
; files in any case.
!macro OrvaneUnregister BITS FILE
  ${If} ${FileExists} "${FILE}"
    !insertmacro OrvaneRegsvr32 ${BITS} "/u" "${FILE}"
    ${If} $0 != 0
      DetailPrint "Unregistering ${FILE} failed (regsvr32 exit code $0)"
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  ${If} ${RunningX64}
    StrCpy $Dir64 "$PROGRAMFILES64\Orvane"
  ${EndIf}
FunctionEnd

; An earlier install goes first, wherever it is (a setup run again may be
; given another folder with /D=): its own uninstaller takes away its files,
; registrations, shortcuts and entry, so that afterwards there is one install,
; the one in $INSTDIR. The uninstaller runs in place (_?=) so that it can be
; waited for; it cannot delete itself then, so that is done here, and its
; folder goes when it is empty.
Function RemoveEarlierInstall
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == ""
    Return
  ${EndIf}
  ${IfNot} ${FileExists} "$R0\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Removing the earlier install in $R0"
  ClearErrors
  ExecWait '"$R0\uninstall.exe" /S _?=$R0' $0
  ${If} ${Errors}
    StrCpy $1 "the uninstaller did not start"
  ${ElseIf} $0 != 0
    StrCpy $1 "uninstaller exit code $0"
  ${Else}
    StrCpy $1 ""
  ${EndIf}
  ${If} $1 != ""
    DetailPrint "Removing the earlier install in $R0 failed ($1)"
    MessageBox MB_ICONSTOP "Removing the earlier install in $R0 failed ($1)." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$R0\uninstall.exe"
  RMDir "$R0"
FunctionEnd

Section "Orvane"
  Call RemoveEarlierInstall
  SetOutPath "$INSTDIR"
  !insertmacro OrvaneInstallFiles32
  File "/oname=README.txt" "${README}"
  SetOutPath "$INSTDIR\samples"
  !insertmacro OrvaneInstallSamples
  ${If} $Dir64 != ""
    SetOutPath "$Dir64"
    !insertmacro OrvaneInstallFiles64
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !insertmacro OrvaneRegisterControls32
  ${If} $Dir64 != ""
    !insertmacro OrvaneRegisterControls64
  ${EndIf}

  CreateDirectory "${SHORTCUTS}"
  CreateShortcut "${SHORTCUTS}\Read me.lnk" "$INSTDIR\README.txt"
  CreateShortcut "${SHORTCUTS}\Samples.lnk" "$INSTDIR\samples"
  CreateShortcut "${SHORTCUTS}\Uninstall Orvane.lnk" "$INSTDIR\uninstall.exe"
  !insertmacro OrvaneCreateShortcuts

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation64" "$Dir64"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetShellVarContext all
  ReadRegStr $Dir64 HKLM "${UNINSTALL_KEY}" "InstallLocation64"
FunctionEnd

; Removes what the setup made, file by file: a folder goes only when it is
; empty, so nothing the user put there is lost.
Section "Uninstall"
  !insertmacro OrvaneUnregisterControls32
  !insertmacro OrvaneDeleteFiles32
  Delete "$INSTDIR\README.txt"
  !insertmacro OrvaneDeleteSamples
  RMDir "$INSTDIR\samples"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $Dir64 != ""
    !insertmacro OrvaneUnregisterControls64
    !insertmacro OrvaneDeleteFiles64
    RMDir "$Dir64"
  ${EndIf}

  Delete "${SHORTCUTS}\Read me.lnk"
  Delete "${SHORTCUTS}\Samples.lnk"
  Delete "${SHORTCUTS}\Uninstall Orvane.lnk"
  !insertmacro OrvaneDeleteShortcuts
  RMDir "${SHORTCUTS}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
