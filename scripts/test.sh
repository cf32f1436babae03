#!/usr/bin/env bash
# Builds Tav1 and runs every test: the normal build (warnings as errors in CI), the tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target briefly, and
# the Windows programs (cross-built with mingw-w64) under wine, compared with the Linux ones,
# and the packages (the .deb and, when the Windows build exists, the Windows installer under
# wine). TAV1_SKIP_WINDOWS=1 leaves the Windows stage out.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV1_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"

echo "== Sanitizer build (clang, ASan + UBSan)"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTAV1_SANITIZE=ON -DTAV1_WERROR=$werror \
  -DTAV1_BUILD_APP=OFF -DTAV1_BUILD_BENCH=OFF -DTAV1_BUILD_FUZZ=ON >/dev/null
cmake --build build-sanitize -j "$jobs"

if [[ -x scripts/fuzz-smoke.sh ]]; then
  echo "== Fuzz targets"
  scripts/fuzz-smoke.sh build-sanitize "${TAV1_FUZZ_SECONDS:-60}"
fi

echo "== Tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== Tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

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
