#!/usr/bin/env bash
# Creates the wine prefix that tav1.exe's window tests and screenshot use (when missing) and
# maps the form's font there: "ＭＳ ゴシック" (MS Gothic) and its relatives become IPA Gothic
# (fonts-ipafont-gothic), drawn to the same metrics, so that the form has its intended size.
#   scripts/wine-prefix.sh [PREFIX]     (default: $WINEPREFIX, else build-windows/wine-window)
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${1:-${WINEPREFIX:-$PWD/build-windows/wine-window}}
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

command -v wine >/dev/null || { echo "wine-prefix.sh: wine is missing" >&2; exit 1; }
[[ $(fc-list : family) == *IPAGothic* ]] || { echo "wine-prefix.sh: IPA Gothic is missing (fonts-ipafont-gothic)" >&2; exit 1; }

mkdir -p "$prefix"
(
  # One set-up at a time: tests may start together.
  flock 9
  if [[ ! -f $prefix/system.reg ]]; then
    DISPLAY= wineboot -i >/dev/null 2>&1 || true
  fi
  if ! grep -q 'IPAGothic' "$prefix/user.reg" 2>/dev/null; then
    reg=$(mktemp --suffix=.reg)
    # regedit reads UTF-16 with a byte-order mark: the Japanese names pass unchanged.
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      printf '"ＭＳ ゴシック"="IPAGothic"\r\n'
      printf '"MS Gothic"="IPAGothic"\r\n'
      printf '"ＭＳ Ｐゴシック"="IPAPGothic"\r\n'
      printf '"MS PGothic"="IPAPGothic"\r\n'
      printf '"MS UI Gothic"="IPAPGothic"\r\n'
      printf '\r\n'
    } | iconv -f UTF-8 -t UTF-16 >"$reg"
    DISPLAY= wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
    DISPLAY= wineserver -w
    rm -f "$reg"
  fi
) 9>"$prefix.lock"
grep -q 'IPAGothic' "$prefix/user.reg" || { echo "wine-prefix.sh: the font mapping was not stored" >&2; exit 1; }
echo "$prefix"
