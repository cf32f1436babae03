#!/usr/bin/env bash
# Cross-builds, for the Windows programs, the C libraries that the workbook code uses on Linux
# from Debian's packages: minizip (zip reading and writing), expat (XML) and libxlsxwriter
# (writing .xlsx), each statically for x86_64-w64-mingw32 from Debian's own source package,
# with zlib from Debian's libz-mingw-w64-dev. Installs them into DIR/prefix (lib/, include/).
#
#   scripts/build-windows-libraries.sh DIR
#
# The sources come through `apt-get source` with a sources list, package lists and cache of
# this script's own under DIR/apt, so the system's apt configuration is neither read for
# sources nor changed. What was fetched stays in DIR/sources and what was built in DIR/prefix:
# a second run with the same recipe (this script and its patches) returns at once, fetching
# nothing; a changed recipe builds again from the sources already fetched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:?usage: scripts/build-windows-libraries.sh DIR}")
prefix=$dir/prefix
host=x86_64-w64-mingw32
mingw_root=/usr/$host
packages=(minizip expat libxlsxwriter)

recipe=$(cat "$0" "$root"/scripts/windows-patches/*.patch | sha256sum | cut -c1-16)
if [[ -f $prefix/recipe && $(<"$prefix/recipe") == "$recipe" ]]; then
  exit 0
fi
start=$SECONDS

if [[ ! -f $mingw_root/lib/libz.a ]]; then
  echo "build-windows-libraries: $mingw_root/lib/libz.a is missing (libz-mingw-w64-dev:" \
    "scripts/install-deps.sh windows)" >&2
  exit 1
fi

# Fetching: only what is not in DIR/sources yet.
sources=$dir/sources
mkdir -p "$sources"
missing=()
for package in "${packages[@]}"; do
  compgen -G "$sources/${package}_*.dsc" >/dev/null || missing+=("$package")
done
if ((${#missing[@]})); then
  apt_dir=$dir/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt_dir/sources.list"
  apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    # The download goes into folders of this script's own: no change of user for it.
    -o "APT::Sandbox::User=$(id -un)"
  )
  echo "== Fetching the sources of ${missing[*]} (Debian bookworm)"
  apt-get "${apt_options[@]}" -qq update
  (cd "$sources" && apt-get "${apt_options[@]}" -qq source --download-only "${missing[@]}")
fi

# Building: each package unpacked afresh (Debian's patches applied) in DIR/work. apt-get has
# checked the files against the archive's signed index already; dpkg-source need not.
work=$dir/work
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/lib" "$prefix/include"
unpack() {
  local dsc
  dsc=$(compgen -G "$sources/${1}_*.dsc" | sort -V | tail -1)
  dpkg-source --no-check -x "$dsc" "$work/$1" >/dev/null
  echo "$(basename "$dsc" .dsc)" >>"$prefix/versions"
}
cc=("$host-gcc-posix")
command -v ccache >/dev/null && cc=(ccache "$host-gcc-posix")
cflags=(-O2 -DNDEBUG -I"$prefix/include" -I"$mingw_root/include")
jobs=${TAV1_JOBS:-$(nproc)}
# Compiles the C files given into DIR/prefix/lib/libNAME.a: compile_library NAME FLAGS... -- FILES...
compile_library() {
  local name=$1 objects=$work/$1-objects
  shift
  local flags=()
  while [[ $1 != -- ]]; do flags+=("$1"); shift; done
  shift
  mkdir -p "$objects"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'source=$1 objects=$2; shift 2; exec "$@" -c "$source" -o "$objects/$(basename "$source" .c).o"' \
    compile {} "$objects" "${cc[@]}" "${cflags[@]}" "${flags[@]}"
  rm -f "$prefix/lib/lib$name.a"
  "$host-ar" rcs "$prefix/lib/lib$name.a" "$objects"/*.o
}

echo "== Building minizip, expat and libxlsxwriter for $host"
# minizip: the files Debian's own build compiles for a mingw host (its Makefile.am adds
# iowin32.c there), with the headers it installs.
unpack minizip
m=$work/minizip
# (Its CRC table pointer is unsigned long where zlib's is unsigned int: the same 32 bits on
# Windows, where long has 32; the compiler's warning about it says nothing here.)
compile_library minizip -Wno-incompatible-pointer-types -- "$m/ioapi.c" "$m/mztools.c" "$m/unzip.c" "$m/zip.c" "$m/iowin32.c"
mkdir -p "$prefix/include/minizip"
cp "$m"/{crypt.h,ioapi.h,mztools.h,unzip.h,zip.h,iowin32.h} "$prefix/include/minizip/"

# expat: its CMake build, the library alone.
unpack expat
cmake -S "$work/expat/expat" -B "$work/expat-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_C_COMPILER_LAUNCHER="$(command -v ccache || true)" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
  -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
# Debian's security fixes test `#if XML_DTD == 1`, as its autotools build defines it; the
# CMake build's header defines XML_DTD empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$work/expat-build/expat_config.h"
cmake --build "$work/expat-build" -j "$jobs" >/dev/null
cmake --install "$work/expat-build" >/dev/null
[[ -f $prefix/lib/libexpat.a ]] || mv "$prefix"/lib/libexpat*.a "$prefix/lib/libexpat.a"

# libxlsxwriter: the sources its CMake build globs, with minizip from above (as Debian builds
# it, USE_SYSTEM_MINIZIP) and its own MD5 and temporary files (Debian takes MD5 from OpenSSL,
# which is not cross-built here). Patched to open the .xlsx through the wide Windows file
# functions (a UTF-8 path of any characters).
unpack libxlsxwriter
x=$work/libxlsxwriter
patch -d "$x" -p1 --quiet <"$root/scripts/windows-patches/libxlsxwriter-mingw-wide-paths.patch"
compile_library xlsxwriter -DUSE_SYSTEM_MINIZIP -I"$x/include" -- \
  "$x"/src/*.c "$x/third_party/tmpfileplus/tmpfileplus.c" "$x/third_party/md5/md5.c"
cp -r "$x/include/xlsxwriter.h" "$x/include/xlsxwriter" "$prefix/include/"

echo "$recipe" >"$prefix/recipe"
rm -rf "$work"  # the unpacked sources and objects (150 MB): the sources stay packed
echo "build-windows-libraries: $(paste -sd' ' "$prefix/versions") in $((SECONDS - start)) s"
