#!/usr/bin/env bash
# Builds Tav1 and runs every test, in this order, stopping at the first failure: the normal
# build (warnings as errors in CI) and its tests; the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang); each fuzz target briefly; the Windows programs
# (cross-built with mingw-w64) under wine, compared with the Linux ones; and the packages (the
# .deb and, when the Windows build exists, the Windows installer under wine).
# TAV1_SKIP_WINDOWS=1 leaves the Windows stage out; TAV1_FUZZ_SECONDS sets each fuzz target's
# time (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

deps=(build test)
if [[ "${TAV1_SKIP_WINDOWS:-}" != "1" ]]; then deps+=(windows); fi
scripts/install-deps.sh "${deps[@]}"

jobs=$(nproc)
werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV1_WERROR=$werror \
  "${launcher[@]}" >/dev/null
cmake --build build -j "$jobs"

echo "== Tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Sanitizer build (clang, ASan + UBSan, with the fuzz targets)"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTAV1_SANITIZE=ON -DTAV1_WERROR=$werror \
  -DTAV1_BUILD_APP=OFF -DTAV1_BUILD_BENCH=OFF -DTAV1_BUILD_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-sanitize -j "$jobs"

echo "== Tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== Fuzz targets"
scripts/fuzz-smoke.sh build-sanitize "${TAV1_FUZZ_SECONDS:-60}"

if [[ "${TAV1_SKIP_WINDOWS:-}" != "1" ]]; then
  echo "== Windows build (mingw-w64)"
  windows_start=$SECONDS
  TAV1_JOBS=$jobs scripts/build-windows.sh
  echo "== Windows tests under wine"
  ctest --test-dir build-windows --output-on-failure -j "$jobs"
  echo "== jwwmemo.exe against jwwmemo"
  scripts/compare-windows.sh build build-windows
  echo "Windows stage: $((SECONDS - windows_start)) s"
fi

echo "== Packages"
scripts/package.sh build build-windows
