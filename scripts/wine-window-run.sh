#!/usr/bin/env bash
# Runs a Windows program that opens windows (tav1.exe's window tests) under wine on a virtual
# X server of its own, in the wine prefix of scripts/wine-prefix.sh (the form's font mapped to
# IPA Gothic). The exit code is the program's.
#   scripts/wine-window-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${TAV1_WINDOW_WINEPREFIX:-$here/build-windows/wine-window}"
"$here/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
for tool in xvfb-run wine; do
  command -v "$tool" >/dev/null || { echo "wine-window-run.sh: $tool is missing" >&2; exit 1; }
done
# 24-bit colour, so that pixels read back are the colours drawn. wineserver -w lets the
# prefix's server end with the program, before the X server goes.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash -c 'wine "$@"; code=$?; wineserver -w; exit $code' wine-window-run "$@"
