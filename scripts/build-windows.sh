#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/bin (jwwmemo.exe, jwwgen.exe and the test
# programs), each a single statically linked .exe, with Debian's mingw-w64 compilers, after
# the workbook code's C libraries (scripts/build-windows-libraries.sh, from Debian's sources,
# once per build folder); with tav1.exe built too, also the installer and the zip
# (scripts/package-windows.sh). Installs the packages it needs when they are missing (as
# root, or through sudo).
# Usage: scripts/build-windows.sh [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows

werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# The workbook's C libraries, cross-built from Debian's sources once (kept in the build folder).
TAV1_JOBS=${TAV1_JOBS:-$(nproc)} scripts/build-windows-libraries.sh build-windows/libraries

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DTAV1_WERROR=$werror \
  "${launcher[@]}" "$@" >/dev/null
nice cmake --build build-windows -j "${TAV1_JOBS:-$(nproc)}"

# The installer and the zip for users, once both programs are built.
if [[ -f build-windows/bin/tav1.exe && -f build-windows/bin/jwwmemo.exe ]]; then
  scripts/package-windows.sh build-windows
fi
