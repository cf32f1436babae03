#!/usr/bin/env bash
# Runs the Linux jwwmemo and the Windows jwwmemo.exe (under wine) on the same drawings, freshly
# generated from a new seed each run, and compares what they print (standard output, standard
# error, exit code) and the files they leave (drawings and Bak copies) byte for byte.
# Usage: scripts/compare-windows.sh [LINUX_BUILD [WINDOWS_BUILD]]   (default: build build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux="$root/${1:-build}/bin"
windows="$root/${2:-build-windows}/bin"
for program in "$linux/jwwmemo" "$linux/jwwgen" "$windows/jwwmemo.exe"; do
  [[ -x "$program" ]] || { echo "missing $program: build both first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed=${TAV1_COMPARE_SEED:-$((RANDOM * 32768 + RANDOM))}
echo "drawings from seed $seed"

# Drawings of several versions and sizes; memos in Shift_JIS with a second byte 0x5C (ソ,
# 表), CR LF lines, "%%", a wave dash and an empty memo. Folder and file names in Japanese.
folder="図面 一式"
mkdir -p "$work/drawings/$folder"
memos=(
  $'\x83\x5C\x83\x74\x83\x67 No.%%\r\n\x95\x5C\x8E\xA6'   # ソフト No.%% / 表示
  $'\x90\x7D\x96\xCA\r\n\x82\xA0\x81\x60\x82\xA2\r\n3'     # 図面 / あ～い / 3
  ''
  $'plain memo'
  $'%%\r\n%%'
)
versions=(230 300 351 420 600 700 800)
files=()
for i in $(seq 1 9); do
  name="$folder/図$i.jww"
  [[ $i == 4 ]] && name="$folder/plan $i.JWW"
  "$linux/jwwgen" --version "${versions[$((i % ${#versions[@]}))]}" \
    --entities $(((seed + i * 37) % 300)) --blocks $((i % 4)) \
    --memo "${memos[$((i % ${#memos[@]}))]}" --seed $((seed + i)) "$work/drawings/$name"
  files+=("$name")
done
files+=("$folder/broken.jww")
printf 'JwwData.' > "$work/drawings/$folder/broken.jww"   # cut off: fails to load

cp -r "$work/drawings" "$work/linux"
cp -r "$work/drawings" "$work/windows"

failures=0
step=0
# Runs one jwwmemo command on both sides (in their own copy of the drawings) and compares.
compare() {
  step=$((step + 1))
  local side status
  for side in linux windows; do
    status=0
    if [[ $side == linux ]]; then
      (cd "$work/$side" && "$linux/jwwmemo" "$@" >"$work/$side.out" 2>"$work/$side.err") || status=$?
    else
      (cd "$work/$side" && "$root/scripts/wine-run.sh" "$windows/jwwmemo.exe" "$@" \
        >"$work/$side.out" 2>"$work/$side.err") || status=$?
    fi
    echo "$status" >"$work/$side.status"
  done
  local what
  for what in out err status; do
    if ! cmp -s "$work/linux.$what" "$work/windows.$what"; then
      echo "DIFFERS ($what) in step $step: jwwmemo $*"
      diff <(od -c "$work/linux.$what") <(od -c "$work/windows.$what") | head -20
      failures=$((failures + 1))
    fi
  done
  if ! diff -r "$work/linux" "$work/windows" >/dev/null; then
    echo "FILES DIFFER after step $step: jwwmemo $*"
    diff -r "$work/linux" "$work/windows" | head -10
    failures=$((failures + 1))
  fi
  echo "step $step: jwwmemo $* (exit $(cat "$work/linux.status"))"
}

compare show "${files[@]}"
compare show --json "${files[@]}"
compare show --csv "$folder/"
compare show --csv --encoding sjis "$folder/"
compare check "${files[@]}"
compare check --json "$folder/"
compare set --line1 "番号%%" --start 101 "${files[@]}"
compare set --json --line2 "二行目〜テスト" "$folder/"
compare set --dry-run --line1 "ソ表" "${files[@]}"
compare set --line1 "ソ表 %%" --start -2 --no-backup "${files[@]}"
compare show --json "$folder/Bak/"
compare restore "$folder/図1.jww"
compare set --line1 "Ω" --json "$folder/"
compare set --line1 "한글" "${files[@]}"

if ((failures)); then
  echo "jwwmemo.exe differs from jwwmemo in $failures place(s)"
  exit 1
fi
echo "jwwmemo.exe and jwwmemo agree byte for byte in $step steps"
