#!/usr/bin/env bash
# Takes docs/screenshot.png: the window under a virtual X server with a dozen sample drawings
# (Japanese memo lines and file names) in its table. Builds tav1 and jwwgen first if needed.
# Then takes docs/screenshot-windows.png of tav1.exe, the Win32 window, under wine with the
# same drawings (named on its command line), building it with scripts/build-windows.sh first
# if needed; TAV1_SCREENSHOTS=qt or =windows takes only one of the two.
#   scripts/screenshot.sh [OUT.png [OUT-WINDOWS.png]]   (build folder: $TAV1_BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TAV1_BUILD_DIR:-build}
out=${1:-docs/screenshot.png}
out_windows=${2:-docs/screenshot-windows.png}
which=${TAV1_SCREENSHOTS:-both}
if [[ ! -x $build/bin/tav1 || ! -x $build/bin/jwwgen ]]; then
  cmake -S . -B "$build" -G Ninja -DTAV1_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target tav1 jwwgen -j2
fi
for tool in xvfb-run import convert iconv; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/図面"

# A drawing whose memo is LINE1, CR LF, LINE2 in Shift_JIS (jwwgen stores the bytes as given).
drawing() {
  local name=$1 line1=$2 line2=$3 seed=$4 memo
  memo="$(printf '%s' "$line1" | iconv -f UTF-8 -t CP932)"$'\r\n'"$(printf '%s' "$line2" | iconv -f UTF-8 -t CP932)"
  "$build/bin/jwwgen" --version 600 --entities 60 --blocks 2 --memo "$memo" --seed "$seed" \
    "$work/図面/$name"
}
drawing "01_配置図.jww" "配置図 S=1/500" "%%号棟 新築工事" 1
drawing "02_1階平面図.jww" "1階平面図 S=1/100" "%%号棟 新築工事" 2
drawing "03_2階平面図.jww" "2階平面図 S=1/100" "%%号棟 新築工事" 3
drawing "04_立面図.jww" "立面図 S=1/100" "%%号棟 新築工事" 4
drawing "05_断面図.jww" "断面図 S=1/50" "%%号棟 新築工事" 5
drawing "06_矩計図.jww" "矩計図 S=1/30" "%%号棟 新築工事" 6
drawing "07_展開図.jww" "展開図 S=1/50" "%%号棟 新築工事" 7
drawing "08_天井伏図.jww" "天井伏図 S=1/100" "" 8
drawing "09_建具表.jww" "建具表" "ｱﾙﾐ製建具 W&H" 9
drawing "10_仕上表.jww" "仕上表" "" 10
drawing "11_外構図.jww" "外構図 S=1/200" "植栽・舗装" 11
drawing "12_詳細図.jww" "詳細図 S=1/5" "" 12

files=$(printf '%s\n' "$work"/図面/*.jww)
if [[ $which != windows ]]; then
mkdir -p "$(dirname "$out")"
TAV1_SCREENSHOT_FILES=$files xvfb-run -a -s "-screen 0 900x700x24" bash -c '
  "$1" & app=$!
  sleep 4
  import -window root "$2"
  kill "$app"' screenshot "$build/bin/tav1" "$work/root.png"
# Without a window manager the window sits at the top left corner of a black screen.
convert "$work/root.png" -trim +repage "$out"
echo "wrote $out"
fi

if [[ $which != qt ]]; then
  if [[ ! -f build-windows/bin/tav1.exe ]]; then scripts/build-windows.sh >/dev/null; fi
  export WINEPREFIX="${TAV1_WINDOW_WINEPREFIX:-$PWD/build-windows/wine-window}"
  scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # The drawings by their Windows names (Z: is the root of this file system under wine).
  windows_files=()
  for file in "$work"/図面/*.jww; do windows_files+=("Z:${file//\//\\}"); done
  mkdir -p "$(dirname "$out_windows")"
  xvfb-run -a -s "-screen 0 900x700x24" bash -c '
    wine "$1" "${@:3}" & app=$!
    sleep 8
    import -window root "$2"
    kill "$app"; wineserver -k' screenshot build-windows/bin/tav1.exe "$work/root-windows.png" \
    "${windows_files[@]}"
  convert "$work/root-windows.png" -trim +repage "$out_windows"
  echo "wrote $out_windows"
fi
