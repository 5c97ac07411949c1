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
!define HOMEPAGE "https://vanterra.org/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define UNINSTALLER "uninstall.exe"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "Sections.nsh"

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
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
; starts its choosers on it. Windows' conventions for file types: the program
; is offered under "Open with" for each type (OpenWithProgids), and made the
; type's default only where no program is, or where the user asks for it on
; the components page (or with /MAKEDEFAULT on the command line). A default it
; replaces is noted in the uninstall key, and put back by the uninstaller if
; the type still names this program then. A save-game (.ngf) is another
; program's file as much as ours: "Open with" only.
!define CLASSES "Software\Classes"
!define PROGID "Vanterra.CartridgeFile"
; The choice the user made in Explorer, which outranks the classes.
!define USER_CHOICE "Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts"
!define REPLACED "ReplacedDefault"
!macro forEachExtension DO
  !insertmacro ${DO} ".ngp"
  !insertmacro ${DO} ".ngc"
  !insertmacro ${DO} ".ngf"
!macroend
!macro forEachRomExtension DO
  !insertmacro ${DO} ".ngp"
  !insertmacro ${DO} ".ngc"
!macroend
!macro offerToOpen EXT
  WriteRegStr HKLM "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend
; Makes this program the default for EXT, noting what it replaces (nothing
; included) unless it is the default already: an update keeps the note of
; the first install.
!macro takeDefault EXT
  ReadRegStr $0 HKLM "${CLASSES}\${EXT}" ""
  ${If} $0 != "${PROGID}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "${REPLACED}${EXT}" $0
    WriteRegStr HKLM "${CLASSES}\${EXT}" "" "${PROGID}"
  ${EndIf}
!macroend
; Only a type that no program opens: neither the machine's classes nor this
; user's, nor a choice made in Explorer, names one.
!macro takeDefaultIfUnowned EXT
  ReadRegStr $0 HKCR "${EXT}" ""
  ReadRegStr $1 HKCU "${USER_CHOICE}\${EXT}\UserChoice" "ProgId"
  ${If} $0 == ""
  ${AndIf} $1 == ""
    !insertmacro takeDefault ${EXT}
  ${EndIf}
!macroend
; Gives EXT back: "Open with" loses this program, and a default that still
; names it becomes the one it replaced, or none. Versions before the notes
; took every type's default: without a note there is nothing to put back.
!macro giveBack EXT
  DeleteRegValue HKLM "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "${CLASSES}\${EXT}\OpenWithProgids"
  !insertmacro releaseDefault ${EXT}
  DeleteRegKey /ifempty HKLM "${CLASSES}\${EXT}"
!macroend
!macro releaseDefault EXT
  ReadRegStr $0 HKLM "${CLASSES}\${EXT}" ""
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "${REPLACED}${EXT}"
  ${If} $0 == "${PROGID}"
    ${If} $1 == ""
      DeleteRegValue HKLM "${CLASSES}\${EXT}" ""
    ${Else}
      WriteRegStr HKLM "${CLASSES}\${EXT}" "" $1
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKLM "${UNINSTALL_KEY}" "${REPLACED}${EXT}"
!macroend

; Explorer reads the associations anew (SHCNE_ASSOCCHANGED): the files'
; icons and what opens them change now, not at the next sign-in.
!macro tellExplorer
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Vanterra" PROGRAM_SECTION
  SectionIn RO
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
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README-windows.txt"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Add/Remove Programs shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "Neo Geo Pocket cartridge file"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vanterra.exe,0"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\vanterra.exe" "%1"'
  !insertmacro forEachExtension offerToOpen
  !insertmacro releaseDefault ".ngf"
  !insertmacro forEachRomExtension takeDefaultIfUnowned
SectionEnd

Section /o "Make Vanterra the default program for .ngp and .ngc files" DEFAULT_SECTION
  !insertmacro forEachRomExtension takeDefault
SectionEnd

Section "-Explorer"
  !insertmacro tellExplorer
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${PROGRAM_SECTION} "The programs, the lists of known dumps, the Start-menu entries, and Vanterra under $\"Open with$\" for .ngp, .ngc and .ngf files. Files of a type no other program opens open in Vanterra."
  !insertmacro MUI_DESCRIPTION_TEXT ${DEFAULT_SECTION} "Open .ngp and .ngc files in Vanterra also where another program (an emulator) opens them now. Uninstalling gives them back to it."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; An update goes where the earlier version went.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 "" +2
  StrCpy $INSTDIR $0
  ; /MAKEDEFAULT ticks the default-program choice, for a silent install.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/MAKEDEFAULT" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${DEFAULT_SECTION}
  ${EndIf}
FunctionEnd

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

  ; The notes of replaced defaults are in the uninstall key: it goes last.
  !insertmacro forEachExtension giveBack
  DeleteRegKey HKLM "${CLASSES}\${PROGID}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro tellExplorer
SectionEnd
