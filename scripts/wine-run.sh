#!/usr/bin/env bash
# Runs a Windows program under wine with the build's own prefix (created on first use), quiet
# and without a display. The prefix is $TAV1_WINEPREFIX, else build-windows/wine beside this
# script's folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${TAV1_WINEPREFIX:-$here/build-windows/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  # One wineboot at a time: ctest starts several programs at once.
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then wineboot -i >/dev/null 2>&1 || true; fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
