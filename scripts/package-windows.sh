#!/usr/bin/env bash
# Packs the Windows build for users: tav1-VERSION-setup.exe (per-user installer, made with
# NSIS from packaging/windows/tav1.nsi) and tav1-VERSION-windows-x64.zip (the two programs and
# the user's guide as HTML, made here from docs/ja/guide.md, for people who do not install),
# both into BUILD/packages.
#   scripts/package-windows.sh [BUILD]      (default build-windows; programs in BUILD/bin)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows}
bin=$build/bin
for program in tav1.exe jwwmemo.exe; do
  if [[ ! -f $bin/$program ]]; then
    echo "package-windows.sh: $bin/$program is missing (scripts/build-windows.sh builds it)" >&2
    exit 1
  fi
done
for tool in makensis zip; do
  command -v "$tool" >/dev/null || { echo "package-windows.sh: $tool is missing" >&2; exit 1; }
done
if ! /usr/bin/python3 -c 'import markdown' 2>/dev/null; then
  echo "package-windows.sh: python3-markdown is missing (scripts/install-deps.sh package)" >&2
  exit 1
fi

# The version the programs were built with, else the one of the source tree.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [[ -z $version ]]; then
  version=$(sed -n 's/^project(Tav1 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
fi
if [[ ! $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package-windows.sh: no x.y.z version found (got '$version')" >&2
  exit 1
fi

out=$(realpath "$build")/packages
mkdir -p "$out"
setup=$out/tav1-$version-setup.exe
zipfile=$out/tav1-$version-windows-x64.zip

shopt -s nullglob
dlls=("$bin"/*.dll)
shopt -u nullglob
with_dlls=()
if ((${#dlls[@]})); then with_dlls=(-DWITH_DLLS); fi

makensis -V2 -WX -INPUTCHARSET UTF8 "${with_dlls[@]}" \
  "-DVERSION=$version" "-DBINDIR=$(realpath "$bin")" "-DOUTFILE=$setup" \
  "-DICON=$(realpath packaging/windows/tav1.ico)" packaging/windows/tav1.nsi

# The zip holds one folder, so that unpacking it does not scatter files.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/tav1-$version
mkdir -p "$folder"
cp "$bin/tav1.exe" "$bin/jwwmemo.exe" "$folder/"
if ((${#dlls[@]})); then cp "${dlls[@]}" "$folder/"; fi
scripts/guide-html.py docs/ja/guide.md "$folder"
rm -f "$zipfile"
(cd "$stage" && TZ=UTC zip -q -X -r "$zipfile" "tav1-$version")

echo "wrote $setup"
echo "wrote $zipfile"
