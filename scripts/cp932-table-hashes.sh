#!/usr/bin/env bash
# Writes tests/platform/cp932_table_hashes.h from iconv's CP932: builds cp932_hashes in the Linux
# build folder (default build) and runs it. Run it on Linux only, and only when the Shift_JIS
# policy is meant to change: the table test holds every platform to these hashes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target cp932_hashes
"$build/bin/cp932_hashes" > tests/platform/cp932_table_hashes.h
echo "wrote tests/platform/cp932_table_hashes.h"
