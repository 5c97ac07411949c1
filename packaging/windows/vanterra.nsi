; The Windows installer: puts the two programs, the known-dump lists beside
; them (where the programs look for them), the licence and the README for
; Windows into Program Files, adds Start-menu entries and an uninstaller
; listed under Add/Remove Programs.
;
;   makensis /DVERSION=1.2.1001 /DSTAGE=folder /DOUTFILE=setup.exe vanterra.nsi
;
; STAGE is the folder the zip is made from, so both ship the same files;
; scripts/windows-installer.sh runs this.
;
; Not done here:
; - The linker's driver is not bound. Windows lets programs open the linker
;   only with WinUSB (or libusbK, libusb0) bound to it; the tools that bind one
;   (Zadig, libwdi) are neither packaged by Debian nor available to this
;   build, so the README walks the user through the step and the programs' log
;   names it when the linker cannot be opened for want of a driver.

Unicode true
; The programs are 64-bit only, so the installer is too: a 64-bit stub does
; not start on 32-bit Windows, and installs into the 64-bit Program Files and
; registry view.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef VERSION | STAGE | OUTFILE
  !error "usage: makensis /DVERSION=... /DSTAGE=... /DOUTFILE=... vanterra.nsi"
!endif

!define NAME "Vanterra"
!define PUBLISHER "Vanterra developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define UNINSTALLER "uninstall.exe"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"

!include "MUI2.nsh"

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files beside the programs, named once for installing and removing; the
; known-dump lists are a folder of their own.
!macro forEachTopFile DO
  !insertmacro ${DO} "vanterra.exe"
  !insertmacro ${DO} "vanterra-cli.exe"
  !insertmacro ${DO} "LICENSE"
  !insertmacro ${DO} "README-windows.txt"
!macroend
!macro installFile FILE
  File "${STAGE}\${FILE}"
!macroend
!macro removeFile FILE
  Delete "$INSTDIR\${FILE}"
!macroend

!define START_MENU "$SMPROGRAMS\${NAME}"

; ROM images and save-games open in the GUI, which reports the file and
; starts its choosers on it. The uninstaller takes an extension back only
; where it still names this program.
!define CLASSES "Software\Classes"
!define PROGID "Vanterra.CartridgeFile"
!macro forEachExtension DO
  !insertmacro ${DO} ".ngp"
  !insertmacro ${DO} ".ngc"
  !insertmacro ${DO} ".ngf"
!macroend
!macro associate EXT
  WriteRegStr HKLM "${CLASSES}\${EXT}" "" "${PROGID}"
  WriteRegStr HKLM "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend
!macro unassociate EXT
  ReadRegStr $0 HKLM "${CLASSES}\${EXT}" ""
  StrCmp $0 "${PROGID}" 0 +2
  DeleteRegValue HKLM "${CLASSES}\${EXT}" ""
  DeleteRegValue HKLM "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "${CLASSES}\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "${CLASSES}\${EXT}"
!macroend

; Explorer reads the associations anew (SHCNE_ASSOCCHANGED): the files'
; icons and what opens them change now, not at the next sign-in.
!macro tellExplorer
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; An update goes where the earlier version went.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 "" +2
  StrCpy $INSTDIR $0
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !insertmacro forEachTopFile installFile
  ; Lists an older version shipped and this one does not must not linger.
  RMDir /r "$INSTDIR\known-dumps"
  File /r "${STAGE}\known-dumps"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "${START_MENU}"
  CreateShortCut "${START_MENU}\${NAME}.lnk" "$INSTDIR\vanterra.exe"
  ; Opens in the user's own folder, since Program Files is not writable for
  ; the files a command writes, with vanterra-cli found by its name.
  CreateShortCut "${START_MENU}\${NAME} command prompt.lnk" "$WINDIR\System32\cmd.exe" \
    '/K cd /d "%USERPROFILE%" & set "PATH=$INSTDIR;%PATH%" & vanterra-cli --help'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vanterra.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "Neo Geo Pocket cartridge file"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vanterra.exe,0"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\vanterra.exe" "%1"'
  !insertmacro forEachExtension associate
  !insertmacro tellExplorer
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Removes only what the installer put there: a folder the user chose may
; hold other files, and then stays.
Section "Uninstall"
  !insertmacro forEachTopFile removeFile
  RMDir /r "$INSTDIR\known-dumps"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  Delete "${START_MENU}\${NAME}.lnk"
  Delete "${START_MENU}\${NAME} command prompt.lnk"
  RMDir "${START_MENU}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro forEachExtension unassociate
  DeleteRegKey HKLM "${CLASSES}\${PROGID}"
  !insertmacro tellExplorer
SectionEnd
