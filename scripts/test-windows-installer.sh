#!/usr/bin/env bash
# Installs and uninstalls the Windows installer silently under wine, in a fresh wine prefix,
# and checks what each step leaves: the programs (byte for byte those of the build), the
# Start-menu shortcut, "Open with" for .jww (for a whole selection at once, through the drop
# target tav1.exe serves) and the entry in the list of installed programs;
# then that uninstalling leaves no file and no registry key of the program behind.
#   scripts/test-windows-installer.sh [BUILD]   (default build-windows; needs BUILD/packages
#                                                from scripts/package-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# wine wants a display even for a silent installer; without one, a virtual one for the run.
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a "$0" "$@"
fi

build=${1:-build-windows}
shopt -s nullglob
setups=("$build"/packages/tav1-*-setup.exe)
shopt -u nullglob
if ((${#setups[@]} != 1)); then
  echo "test-windows-installer.sh: expected one $build/packages/tav1-*-setup.exe" >&2
  exit 1
fi
setup=$(realpath "${setups[0]}")
version=$(basename "$setup" | sed 's/^tav1-\(.*\)-setup\.exe$/\1/')
bin=$(realpath "$build/bin")

command -v wine >/dev/null || { echo "test-windows-installer.sh: wine is missing" >&2; exit 1; }

prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko download prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT


failures=0
check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then
    echo "ok   $description"
  else
    echo "FAIL $description"
    failures=$((failures + 1))
  fi
}

echo "== Fresh wine prefix"
wineboot --init >/dev/null 2>&1
wineserver -w

windows_path() {  # the Unix path of a Windows environment variable's folder
  # wine's first commands in a fresh prefix now and then print nothing: asked again.
  local value path attempt
  for attempt in 1 2 3 4 5; do
    value=$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')
    if [[ -n "$value" && "$value" != "%$1%" ]]; then
      path=$(winepath -u "$value" 2>/dev/null)
      if [[ -n "$path" ]]; then
        echo "${path%/}"
        return 0
      fi
    fi
    sleep 1
  done
  echo "test-windows-installer.sh: wine does not tell the folder %$1%" >&2
  exit 1
}
local_app_data=$(windows_path LOCALAPPDATA)
app_data=$(windows_path APPDATA)
install_dir=$local_app_data/Programs/Tav1
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/Tav-Ｆメモ編集.lnk"

files_of_prefix() {  # every file of the prefix's drive, less the temporary folders
  (cd "$prefix/drive_c" && find . -path '*/Temp' -prune -o -type f -print | sort)
}
reg_has() { wine reg query "$1" "${@:2}" >/dev/null 2>&1; }
before=$(files_of_prefix)

echo "== Silent install ($(basename "$setup"))"
wine "$setup" /S
wineserver -w
check "tav1.exe installed as built" cmp -s "$bin/tav1.exe" "$install_dir/tav1.exe"
check "jwwmemo.exe installed as built" cmp -s "$bin/jwwmemo.exe" "$install_dir/jwwmemo.exe"
check "uninstaller present" test -f "$install_dir/uninstall.exe"
check "Start-menu shortcut present" test -f "$shortcut"
if [[ ! -f "$shortcut" ]]; then
  echo "     expected at $shortcut; shortcuts in the prefix:" >&2
  find "$prefix/drive_c/users" -name '*.lnk' >&2 || true
fi
check "jwwmemo.exe runs and tells its version" \
  bash -c '[[ "$(wine "$1" --version | tr -d "\r")" == "jwwmemo $2" ]]' _ "$install_dir/jwwmemo.exe" "$version"
check "\"Open with\" offers tav1 for .jww" \
  reg_has 'HKCU\Software\Classes\.jww\OpenWithProgids' /v Tav1.JwwDrawing
reg_value() {  # reg_value KEY VALUE|/ve: the value's data, as reg query prints it
  wine reg query "$1" $([[ $2 == /ve ]] && echo /ve || echo "/v $2") 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *[^ ].*  *REG_SZ  *//p'
}
drop_clsid="{140E2F9D-B5D2-40E0-A9D2-99597C55428A}"
installed_exe=$(winepath -w "$install_dir/tav1.exe" 2>/dev/null | tr -d '\r')
# Several selected drawings reach one start: the verb takes any number at once ("Player"),
# through the drop target that tav1.exe serves when COM starts it; "%1" stays for programs
# that start the verb by its command.
for verb in 'HKCU\Software\Classes\Tav1.JwwDrawing\shell\open' \
            'HKCU\Software\Classes\Applications\tav1.exe\shell\open'; do
  check "$verb takes a whole selection (MultiSelectModel Player)" \
    test "$(reg_value "$verb" MultiSelectModel)" == Player
  check "$verb drops the selection on tav1's drop target" \
    test "$(reg_value "$verb\\DropTarget" CLSID)" == "$drop_clsid"
  check "$verb's command opens one drawing with tav1.exe" \
    test "$(reg_value "$verb\\command" /ve)" == "\"$installed_exe\" \"%1\""
done
check "the drop target is served by the installed tav1.exe" \
  test "$(reg_value "HKCU\\Software\\Classes\\CLSID\\$drop_clsid\\LocalServer32" /ve)" == "\"$installed_exe\""
check "listed among installed programs, version $version" \
  bash -c 'wine reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tav1" /v DisplayVersion 2>/dev/null | grep -q "$1"' _ "$version"
check "nothing written outside the user's folders" \
  bash -c 'comm -13 <(printf "%s\n" "$1") <(cd "$2/drive_c" && find . -path "*/Temp" -prune -o -type f -print | sort) | grep -v "^./users/" | grep -q . && exit 1 || exit 0' _ "$before" "$prefix"

echo "== Silent uninstall"
wine "$install_dir/uninstall.exe" /S
# The uninstaller runs a copy of itself from the temporary folder and returns at once.
wineserver -w
check "install folder removed" test ! -e "$install_dir"
check "Start-menu shortcut removed" test ! -e "$shortcut"
check "no file of the program left" \
  bash -c '[[ "$(cd "$2/drive_c" && find . -path "*/Temp" -prune -o -type f -print | sort)" == "$1" ]]' _ "$before" "$prefix"
check "no registry key of the program left" \
  bash -c '! grep -qiE "tav1|\\.jww" "$1/user.reg" "$1/system.reg"' _ "$prefix"

if ((failures)); then
  echo "test-windows-installer.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "test-windows-installer.sh: all checks passed"
