; SPDX-License-Identifier: GPL-3.0-or-later
;
; The Windows installer, made by tools/windows-installer.sh with makensis:
;   makensis -DVERSION=1.2.3.4 -DSTAGE=DIR -DLISTS=FILE.nsh -DSIZE_KB=N
;            -DOUTFILE=FILE [-DDESKTOP] ostravel.nsi
; STAGE holds the files to install (tools/windows-files.sh, installer
; layout, with the icons); LISTS defines the macros InstallFiles and
; RemoveFiles, the generated lists of what to install and remove; SIZE_KB is
; what it all takes. DESKTOP: STAGE holds ostravel.exe, which then gets the
; Start-menu entry and the file associations.
;
; For all users (administrator rights, Program Files\Ostravel) or for the
; current user alone (no rights needed, %LOCALAPPDATA%\Programs\Ostravel),
; chosen on a page or with /AllUsers or /CurrentUser; /S installs silently,
; /D=FOLDER (last on the command line) sets the folder. The uninstaller
; removes exactly the files the installer wrote, and a folder only when it
; is empty then: what the user put there stays.

; A 64-bit installer for the 64-bit programs: it starts on every Windows
; they run on, and on no other.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "Ostravel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostravel"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Ostravel"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "GNU General Public License, version 3 or later"

!define MUI_ICON "${STAGE}/ostravel.ico"
!define MUI_UNICON "${STAGE}/ostravel.ico"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef DESKTOP
  !define MUI_FINISHPAGE_RUN "$INSTDIR\ostravel.exe"
!endif
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-windows.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; A file type: its extension names a program id whose icon and open command
; are ours. An extension another program owns is only given ours among its
; "Open with" choices.
!macro Associate EXT PROGID DESCRIPTION ICON
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${ICON},0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\ostravel.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}" ""
  ${If} $0 == ""
    WriteRegStr SHCTX "Software\Classes\${EXT}" "" "${PROGID}"
  ${EndIf}
!macroend

!macro Dissociate EXT PROGID
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXT}\OpenWithProgids"
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\${EXT}" ""
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXT}"
!macroend

!include "${LISTS}"

Section "Ostravel"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
!ifdef DESKTOP
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\ostravel.exe" "" "$INSTDIR\ostravel.ico" 0
  !insertmacro Associate ".kvtrack" "Ostravel.Track" "Kavrondo track" "track.ico"
  !insertmacro Associate ".kvts" "Ostravel.Shape" "Ostravel tunnel shape" "shape.ico"
  ; Explorer shows the new icons and open commands at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!endif
  ; A Command Prompt with ostravel-cli on its PATH, in the user's own folder.
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} command line.lnk" "$SYSDIR\cmd.exe" \
    '/k "$INSTDIR\ostravel-prompt.cmd"' "$INSTDIR\ostravel.ico" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ostravel.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
!ifdef DESKTOP
  !insertmacro Dissociate ".kvtrack" "Ostravel.Track"
  !insertmacro Dissociate ".kvts" "Ostravel.Shape"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
!endif
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} command line.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The per-user programs folder the install may have made: gone too when
  ; nothing else is in it.
  ${If} $MultiUser.InstallMode == CurrentUser
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
