; The Windows installer of Tav-Ｆメモ編集: tav1.exe and jwwmemo.exe for the current user,
; without administrator rights, with a Start-menu entry, "Open with" for .jww drawings and an
; uninstaller. scripts/package-windows.sh runs makensis on it with:
;   /DVERSION=1.0.0      the project's version (x.y.z)
;   /DBINDIR=...         the folder holding tav1.exe and jwwmemo.exe (and any DLLs beside them)
;   /DOUTFILE=...        the installer to write
;   /DICON=...           the program's .ico
;   /DWITH_DLLS          when BINDIR also holds DLLs the programs need
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef VERSION | BINDIR | OUTFILE | ICON
  !error "VERSION, BINDIR, OUTFILE and ICON must be defined (see scripts/package-windows.sh)"
!endif

!define APPNAME "Tav-Ｆメモ編集"
!define APPKEY "Tav1"
; The registry's name of the drawing type that "Open with" offers tav1 for.
!define PROGID "Tav1.JwwDrawing"
; The drop target through which Explorer hands tav1.exe a whole selection of drawings
; (app-win32/drop_target.h); tav1.exe serves it when COM starts it with -Embedding.
!define DROPCLSID "{140E2F9D-B5D2-40E0-A9D2-99597C55428A}"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APPKEY}"
!define SHORTCUT "$SMPROGRAMS\${APPNAME}.lnk"

Name "${APPNAME}"
OutFile "${OUTFILE}"
; Per user: under the user's own program folder, so no administrator is asked.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APPKEY}"
InstallDirRegKey HKCU "Software\${APPKEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1041 "FileDescription" "${APPNAME} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "The Tav1 authors"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tav1.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BINDIR}\tav1.exe"
  File "${BINDIR}\jwwmemo.exe"
!ifdef WITH_DLLS
  ; A build against shared runtime libraries has them beside the programs.
  File "${BINDIR}\*.dll"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\tav1.exe" "" "$INSTDIR\tav1.exe" 0

  ; "Open with" for .jww: the drawing type names tav1 as a program that opens it, without
  ; taking the files from the program that opens them by default (Jw_cad, usually).
  ; The verb takes any number of selected drawings in one go ("Player"): Explorer makes the
  ; drop target through COM and drops the whole selection on it, so one start gets every
  ; drawing. A command line holds one drawing per start ("%1"), and Explorer offers such a
  ; verb for at most 15 of them; it stays for programs that start the verb themselves.
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "JWW図面"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tav1.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "FriendlyAppName" "${APPNAME}"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "MultiSelectModel" "Player"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tav1.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\DropTarget" "CLSID" "${DROPCLSID}"
  WriteRegStr HKCU "Software\Classes\.jww\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "Software\Classes\Applications\tav1.exe" "FriendlyAppName" "${APPNAME}"
  WriteRegStr HKCU "Software\Classes\Applications\tav1.exe\SupportedTypes" ".jww" ""
  WriteRegStr HKCU "Software\Classes\Applications\tav1.exe\shell\open" "MultiSelectModel" "Player"
  WriteRegStr HKCU "Software\Classes\Applications\tav1.exe\shell\open\command" "" '"$INSTDIR\tav1.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\Applications\tav1.exe\shell\open\DropTarget" "CLSID" "${DROPCLSID}"
  WriteRegStr HKCU "Software\Classes\CLSID\${DROPCLSID}" "" "${APPNAME}"
  WriteRegStr HKCU "Software\Classes\CLSID\${DROPCLSID}\LocalServer32" "" '"$INSTDIR\tav1.exe"'

  WriteRegStr HKCU "Software\${APPKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\tav1.exe,0"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "The Tav1 authors"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1

  ; Tell Explorer that a file type changed, so that "Open with" offers tav1 at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\tav1.exe"
  Delete "$INSTDIR\jwwmemo.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a folder the user chose may hold files of their own.
  RMDir "$INSTDIR"

  DeleteRegValue HKCU "Software\Classes\.jww\OpenWithProgids" "${PROGID}"
  ; The key of the .jww type itself stays when another program still uses it.
  DeleteRegKey /ifempty HKCU "Software\Classes\.jww\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.jww"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegKey HKCU "Software\Classes\Applications\tav1.exe"
  DeleteRegKey HKCU "Software\Classes\CLSID\${DROPCLSID}"
  DeleteRegKey HKCU "Software\${APPKEY}"
  DeleteRegKey HKCU "${UNINSTKEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
