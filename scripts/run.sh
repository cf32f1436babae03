#!/usr/bin/env bash
# Builds Tav-Ｆメモ編集 and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tav1 jwwmemo

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting the window under Xvfb (xvfb-run)." >&2
  exec xvfb-run -a build/bin/tav1
fi
exec build/bin/tav1
