; The setup program of Orvane: puts the controls, the patch wizard, the
; samples and the read-me in place, registers each control with the regsvr32
; of its bits, and writes an uninstaller that undoes all of it.
;
; Built by packaging/make-dist.sh, which defines VERSION, OUTFILE, ICON and
; FILES (the generated release-files.nsh: one macro per step over the files of
; release.txt and the samples).
;
; Where things go: the 32-bit control and viewer, kdpatch.exe, the samples,
; the read-me and the uninstaller into $PROGRAMFILES32\Orvane (the folder may
; be changed, also with /D=); on 64-bit Windows the 64-bit control, viewer and
; map server into $PROGRAMFILES64\Orvane. .kd2 patch files open with
; kdpatch.exe. /S installs and uninstalls without a window.
;
; The setup writes only into folders that are empty, new, or the folders of
; the installed version, and never puts the 32-bit files into the 64-bit
; folder. It keeps a list of the files it wrote, with their times, in
; install.lst; the uninstaller deletes those of them that are unchanged, and
; only folders left empty. An uninstaller that is not in the folder of the
; registered install removes nothing.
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
!include MUI2.nsh
!include "${FILES}"

!define PRODUCT "Orvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
!define SHORTCUTS "$SMPROGRAMS\Orvane"
; The list of the files the setup wrote, in the 32-bit folder.
!define LIST "install.lst"
; The file type of .kd2 patch files, opened by kdpatch.exe.
!define KD2_TYPE "Orvane.PatchFile"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; An upgrade goes where the installed version is, unless /D= or the folder
; page says otherwise. The uninstall key is in the 32-bit view of the
; registry, which is the one this 32-bit setup reads here.
InstallDir "$PROGRAMFILES32\Orvane"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Orvane developers"

; The 64-bit folder, empty on 32-bit Windows.
Var Dir64
; How many controls the setup has registered, in the order of
; OrvaneRegisterControls32, then OrvaneRegisterControls64.
Var Registered
; The open list of the files written, while the setup writes them.
Var List
; The folder page's text, and the uninstaller's: where the files go, or are.
Var FolderText
Var UninstallText

; The setup and the uninstaller wear the viewer's icon.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Welcome to the setup of Orvane ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs the Orvane map control (ORVANE.OCX) for 32-bit and, on 64-bit Windows, 64-bit hosts, the Orvane Viewer, on 64-bit Windows the map server Orvane Web, the patch wizard kdpatch.exe for .kd2 files, the samples and the read-me.$\r$\n$\r$\nAn installed version of Orvane is uninstalled first.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_DIRECTORYPAGE_TEXT_TOP "$FolderText"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\orvane-viewer.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Orvane Viewer"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$UninstallText"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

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

; A control that cannot be registered stops the setup, and what it did so far
; is undone first, so that nothing is left that the installed programs list
; could not remove.
!macro OrvaneRegister BITS FILE
  !insertmacro OrvaneRegsvr32 ${BITS} "" "${FILE}"
  ${If} $0 == 0
    IntOp $Registered $Registered + 1
  ${Else}
    DetailPrint "Registering ${FILE} failed (regsvr32 exit code $0)"
    Call UndoInstall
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

; --- Folders ---------------------------------------------------------------

; Functions the setup and the uninstaller both use are defined twice, the
; second time with the prefix "un.".
!macro OrvaneFolderFunctions UN
; The full, long form of a path (on the stack; the result replaces it),
; without a trailing backslash, for comparing folders.
Function ${UN}FullPath
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${If} $2 > 0
    StrCpy $0 $1
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 > 0
    StrCpy $0 $1
  ${EndIf}
  StrCpy $1 $0 1 -1
  StrLen $2 $0
  ${If} $1 == "\"
  ${AndIf} $2 > 3
    StrCpy $0 $0 -1
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Push PATH, push FOLDER; the result on the stack is "same" when PATH is
; FOLDER, "inside" when it is inside it, else "" (case does not count, as in
; Windows' file names).
Function ${UN}Within
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  Push $1
  Call ${UN}FullPath
  Pop $1
  Push $0
  Call ${UN}FullPath
  Pop $0
  StrLen $2 $1
  StrCpy $3 $0 $2
  ${If} $3 != $1
    StrCpy $0 ""
  ${Else}
    StrCpy $3 $0 1 $2
    ${If} $3 == ""
      StrCpy $0 "same"
    ${ElseIf} $3 == "\"
      StrCpy $0 "inside"
    ${Else}
      StrCpy $0 ""
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro OrvaneFolderFunctions ""
!insertmacro OrvaneFolderFunctions "un."

; Push FOLDER, push the folder of the installed version (or ""); the result
; on the stack is the name of something in FOLDER that Orvane did not put
; there, or "" when FOLDER is new, empty or the installed version's.
Function ForeignEntry
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  StrCpy $3 ""
  StrCpy $2 ""
  ${If} $1 != ""
    Push $0
    Push $1
    Call Within
    Pop $2
  ${EndIf}
  ${If} $2 != "same"
    ClearErrors
    FindFirst $2 $3 "$0\*"
    ${DoWhile} $3 != ""
      ${If} $3 != "."
      ${AndIf} $3 != ".."
        ${ExitDo}
      ${EndIf}
      FindNext $2 $3
    ${Loop}
    ${If} $2 != ""
      FindClose $2
    ${EndIf}
  ${EndIf}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd

; Sets $R9 to why the files cannot go where $INSTDIR and $Dir64 say, or to
; "" when they can: the 32-bit files never go into the 64-bit folder (their
; names are the same), and no folder may hold files that Orvane did not
; install, unless it is the installed version's folder.
Function CheckFolders
  Push $0
  Push $1
  StrCpy $R9 ""
  ${If} $Dir64 != ""
    Push $INSTDIR
    Push $Dir64
    Call Within
    Pop $0
    ${If} $0 != ""
      StrCpy $R9 "The 32-bit files cannot go into $INSTDIR: that is the folder of the 64-bit files, $Dir64, or inside it, and the files of both have the same names. Choose another folder."
    ${EndIf}
  ${EndIf}
  ${If} $R9 == ""
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    Push $INSTDIR
    Push $1
    Call ForeignEntry
    Pop $0
    ${If} $0 != ""
      StrCpy $R9 "$INSTDIR holds files that Orvane did not install (such as $0). Choose a new or empty folder, or move those files away first."
    ${EndIf}
  ${EndIf}
  ${If} $R9 == ""
  ${AndIf} $Dir64 != ""
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation64"
    Push $Dir64
    Push $1
    Call ForeignEntry
    Pop $0
    ${If} $0 != ""
      StrCpy $R9 "$Dir64, the folder of the 64-bit files, holds files that Orvane did not install (such as $0). Move those files away first."
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The folder page keeps its place until the folder is one the files can go to.
Function DirectoryLeave
  Call CheckFolders
  ${If} $R9 != ""
    MessageBox MB_ICONSTOP "$R9"
    Abort
  ${EndIf}
FunctionEnd

; --- The list of files written ---------------------------------------------

; Adds a file the setup has just written to the list: a line
;   BITS HIGH LOW NAME
; with the folder (32 or 64), the file's modification time in two 8-digit
; hexadecimal halves and its name in that folder.
!macro OrvaneListed BITS NAME
  Push "${NAME}"
  Push ${BITS}
  Call ListFile
!macroend

Function ListFile
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $3
  ${If} $0 == 64
    GetFileTime "$Dir64\$1" $2 $3
  ${Else}
    GetFileTime "$INSTDIR\$1" $2 $3
  ${EndIf}
  IntFmt $2 "%08X" $2
  IntFmt $3 "%08X" $3
  FileWrite $List "$0 $2 $3 $1$\r$\n"
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; A text file a user may have changed (the read-me, a sample): if an earlier
; install left it, because it was changed there, it is kept as it is.
!macro OrvaneInstallText NAME SOURCE
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    DetailPrint "Kept $INSTDIR\${NAME}: it was changed after an earlier install"
  ${Else}
    File "/oname=$INSTDIR\${NAME}" "${SOURCE}"
    !insertmacro OrvaneListed 32 "${NAME}"
  ${EndIf}
!macroend

!macro OrvaneRemoveListedFunction UN
; Deletes the files of the list that are as the setup wrote them (a file
; changed since is the user's now and stays), then the list.
Function ${UN}RemoveListed
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  ClearErrors
  FileOpen $0 "$INSTDIR\${LIST}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${If} ${Errors}
        ${ExitDo}
      ${EndIf}
      ${Do}
        StrCpy $2 $1 1 -1
        ${If} $2 != "$\r"
        ${AndIf} $2 != "$\n"
          ${ExitDo}
        ${EndIf}
        StrCpy $1 $1 -1
      ${Loop}
      StrCpy $2 $1 2
      StrCpy $3 $1 8 3
      StrCpy $4 $1 8 12
      StrCpy $5 $1 "" 21
      ; A name stays inside its folder.
      StrCpy $6 ""
      ${If} $5 == ""
        StrCpy $6 "bad"
      ${EndIf}
      StrLen $7 $5
      ${DoWhile} $7 > 0
        IntOp $7 $7 - 1
        StrCpy $1 $5 2 $7
        ${If} $1 == ".."
          StrCpy $6 "bad"
        ${EndIf}
        StrCpy $1 $5 1 $7
        ${If} $1 == ":"
        ${OrIf} $1 == "/"
          StrCpy $6 "bad"
        ${EndIf}
      ${Loop}
      StrCpy $1 $5 1
      ${If} $1 == "\"
        StrCpy $6 "bad"
      ${EndIf}
      ${If} $2 == 32
        StrCpy $1 "$INSTDIR\$5"
      ${ElseIf} $2 == 64
      ${AndIf} $Dir64 != ""
        StrCpy $1 "$Dir64\$5"
      ${Else}
        StrCpy $6 "bad"
      ${EndIf}
      ${If} $6 != ""
        DetailPrint "Skipped a line of the file list"
      ${ElseIf} ${FileExists} $1
        GetFileTime $1 $6 $7
        IntFmt $6 "%08X" $6
        IntFmt $7 "%08X" $7
        ${If} $6 == $3
        ${AndIf} $7 == $4
          Delete $1
        ${Else}
          DetailPrint "Kept $1: it was changed after the install"
        ${EndIf}
      ${EndIf}
    ${Loop}
    FileClose $0
  ${EndIf}
  Delete "$INSTDIR\${LIST}"
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro OrvaneRemoveListedFunction ""
!insertmacro OrvaneRemoveListedFunction "un."

; Deletes what the setup wrote: the listed files that are unchanged, then
; each folder only when it is empty, so nothing the user put there is lost.
!macro OrvaneRemoveFiles UN
  Call ${UN}RemoveListed
  RMDir "$INSTDIR\samples"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $Dir64 != ""
    RMDir "$Dir64"
  ${EndIf}

  Delete "${SHORTCUTS}\Read me.lnk"
  Delete "${SHORTCUTS}\Samples.lnk"
  Delete "${SHORTCUTS}\Uninstall Orvane.lnk"
  !insertmacro OrvaneDeleteShortcuts
  RMDir "${SHORTCUTS}"
!macroend

; --- The .kd2 file type ----------------------------------------------------

; .kd2 files open with kdpatch.exe. An association .kd2 had before is kept in
; the uninstall entry, and the uninstaller puts it back. On 64-bit Windows
; both registry views get it: Windows shares file types between them, Wine
; keeps one for each.
!macro OrvaneAssociate VIEW PREVIOUS
  SetRegView ${VIEW}
  WriteRegStr HKLM "Software\Classes\.kd2" "" "${KD2_TYPE}"
  WriteRegStr HKLM "Software\Classes\.kd2\OpenWithProgids" "${KD2_TYPE}" ""
  WriteRegStr HKLM "Software\Classes\${KD2_TYPE}" "" "Orvane patch file"
  WriteRegStr HKLM "Software\Classes\${KD2_TYPE}\DefaultIcon" "" '"$INSTDIR\kdpatch.exe",0'
  WriteRegStr HKLM "Software\Classes\${KD2_TYPE}\shell\open\command" "" '"$INSTDIR\kdpatch.exe" "%1"'
  SetRegView 32
  ${If} ${PREVIOUS} != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PreviousKd2Type${VIEW}" "${PREVIOUS}"
  ${EndIf}
!macroend

Function Associate
  Push $0
  Push $1
  ReadRegStr $0 HKLM "Software\Classes\.kd2" ""
  ${If} $0 == "${KD2_TYPE}"
    StrCpy $0 ""
  ${EndIf}
  StrCpy $1 ""
  ${If} ${RunningX64}
    SetRegView 64
    ReadRegStr $1 HKLM "Software\Classes\.kd2" ""
    SetRegView 32
    ${If} $1 == "${KD2_TYPE}"
      StrCpy $1 ""
    ${EndIf}
  ${EndIf}
  !insertmacro OrvaneAssociate 32 $0
  ${If} ${RunningX64}
    !insertmacro OrvaneAssociate 64 $1
  ${EndIf}
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  Pop $1
  Pop $0
FunctionEnd

; Deletes the key of HKLM if nothing is left in it.
Function un.DeleteKeyIfEmpty
  Exch $0
  Push $1
  Push $2
  Push $3
  ReadRegStr $1 HKLM $0 ""
  EnumRegValue $2 HKLM $0 0
  EnumRegKey $3 HKLM $0 0
  ${If} "$1$2$3" == ""
    DeleteRegKey HKLM $0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; .kd2 goes back to what it was, unless someone has changed it since.
!macro OrvaneUnassociate VIEW
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "PreviousKd2Type${VIEW}"
  SetRegView ${VIEW}
  ReadRegStr $0 HKLM "Software\Classes\.kd2" ""
  ${If} $0 == "${KD2_TYPE}"
    ${If} $1 != ""
      WriteRegStr HKLM "Software\Classes\.kd2" "" "$1"
    ${Else}
      DeleteRegValue HKLM "Software\Classes\.kd2" ""
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKLM "Software\Classes\.kd2\OpenWithProgids" "${KD2_TYPE}"
  Push "Software\Classes\.kd2\OpenWithProgids"
  Call un.DeleteKeyIfEmpty
  Push "Software\Classes\.kd2"
  Call un.DeleteKeyIfEmpty
  DeleteRegKey HKLM "Software\Classes\${KD2_TYPE}"
  SetRegView 32
!macroend

; --- The setup -------------------------------------------------------------

Function .onInit
  SetShellVarContext all
  ${If} ${RunningX64}
    StrCpy $Dir64 "$PROGRAMFILES64\Orvane"
    StrCpy $FolderText "The 32-bit control and viewer, kdpatch.exe, the samples and the read-me go into the folder below. The 64-bit control, viewer and map server go into $Dir64 (always there, so that 64-bit programs find them).$\r$\n$\r$\nClick Install to start."
  ${Else}
    StrCpy $FolderText "The control and the viewer, kdpatch.exe, the samples and the read-me go into the folder below (this is 32-bit Windows: there are no 64-bit files to install).$\r$\n$\r$\nClick Install to start."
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

; Takes back a setup that failed part way: the controls it registered are
; unregistered, last first, and its files go. The uninstall entry is written
; last, so there is none yet. The install folder is the current one of the
; setup, which it leaves first so that the folder can be removed.
Function UndoInstall
  DetailPrint "Undoing the install"
  SetOutPath "$TEMP"
  !insertmacro OrvaneUnregisterRegistered
  !insertmacro OrvaneRemoveFiles ""
FunctionEnd

Section "Orvane"
  Call CheckFolders
  ${If} $R9 != ""
    DetailPrint "$R9"
    MessageBox MB_ICONSTOP "$R9" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Call RemoveEarlierInstall
  SetOutPath "$INSTDIR"
  FileOpen $List "$INSTDIR\${LIST}" w
  !insertmacro OrvaneInstallFiles32
  !insertmacro OrvaneInstallText "README.txt" "${README}"
  SetOutPath "$INSTDIR\samples"
  !insertmacro OrvaneInstallSamples
  ${If} $Dir64 != ""
    SetOutPath "$Dir64"
    !insertmacro OrvaneInstallFiles64
  ${EndIf}
  SetOutPath "$INSTDIR"
  FileClose $List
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

  Call Associate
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

; --- The uninstaller -------------------------------------------------------

; Runs only from the folder of the registered install, which holds the list
; of the files written: a copy elsewhere would take away same-named files of
; someone else.
Function un.onInit
  SetShellVarContext all
  ReadRegStr $Dir64 HKLM "${UNINSTALL_KEY}" "InstallLocation64"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 ""
  ${If} $0 != ""
    Push $INSTDIR
    Push $0
    Call un.Within
    Pop $1
  ${EndIf}
  ${If} $1 != "same"
  ${OrIfNot} ${FileExists} "$INSTDIR\${LIST}"
    MessageBox MB_ICONSTOP "$INSTDIR is not the folder of the installed Orvane: this uninstaller removes nothing here." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ${If} $Dir64 != ""
    StrCpy $UninstallText "Orvane will be uninstalled from $INSTDIR (the 32-bit control and viewer, kdpatch.exe, the samples) and from $Dir64 (the 64-bit control, viewer and map server). Files you added or changed there are kept. Click Uninstall to start."
  ${Else}
    StrCpy $UninstallText "Orvane will be uninstalled from $INSTDIR. Files you added or changed there are kept. Click Uninstall to start."
  ${EndIf}
FunctionEnd

; Removes what the setup made.
Section "Uninstall"
  !insertmacro OrvaneUnregisterControls32
  ${If} $Dir64 != ""
    !insertmacro OrvaneUnregisterControls64
  ${EndIf}
  !insertmacro OrvaneUnassociate 32
  ${If} ${RunningX64}
    !insertmacro OrvaneUnassociate 64
  ${EndIf}
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  !insertmacro OrvaneRemoveFiles "un."
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
