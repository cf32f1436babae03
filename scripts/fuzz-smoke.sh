#!/usr/bin/env bash
# Runs every fuzz target of a clang fuzz build for a while, starting from seed drawings that
# jwwgen writes (every version band, every entity kind, small sizes), then replays every
# input under fuzz/regressions. Exits non-zero when a target finds a crash, a leak or
# undefined behaviour, or when a regression input fails again.
#
#   scripts/fuzz-smoke.sh BUILD_DIR [SECONDS]
#
# SECONDS (default 60) is the fuzzing time of each target. TAV1_FUZZ_WORK names the work
# folder that keeps the grown corpora and any failing inputs (default BUILD_DIR/fuzz-work);
# TAV1_FUZZ_JOBS runs that many fuzzing processes per target (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(realpath "${1:?usage: scripts/fuzz-smoke.sh BUILD_DIR [SECONDS]}")
seconds=${2:-60}
work=${TAV1_FUZZ_WORK:-$build_dir/fuzz-work}
mkdir -p "$work"
work=$(realpath "$work")
source_dir=$(pwd)
jobs=${TAV1_FUZZ_JOBS:-1}
targets=(drawing_load drawing_roundtrip memo_splice memo_text memo_table workbook_read)

for target in "${targets[@]}"; do
  if [[ ! -x $build_dir/bin/${target}_fuzzer ]]; then
    echo "fuzz-smoke: $build_dir/bin/${target}_fuzzer is missing (configure with" \
      "-DTAV1_BUILD_FUZZ=ON and clang)" >&2
    exit 1
  fi
done

jwwgen=$build_dir/bin/jwwgen
[[ -x $jwwgen ]] || jwwgen=build/bin/jwwgen
mkdir -p "$work/seeds/drawing" "$work/seeds/memo_text" "$work/seeds/memo_table" \
  "$work/seeds/workbook_read"

# Seed drawings: one per version band edge, with every entity kind, some with block
# definitions and a memo of several lines, kept small so that mutations stay fast.
if [[ -x $jwwgen ]]; then
  seed=1
  for version in 200 222 223 224 225 229 230 299 300 350 351 419 420 600; do
    for shape in "0 0" "3 0" "12 2"; do
      read -r entities blocks <<<"$shape"
      out=$work/seeds/drawing/v${version}_e${entities}_b${blocks}.jww
      [[ -s $out ]] && continue
      # The memo: two lines and a third (CR LF separated), one of them in Shift_JIS.
      memo=$(printf 'line1 %%%%\r\n\x90\x7D\x96\xCA\r\nthird')
      if ! ASAN_OPTIONS=detect_leaks=0 "$jwwgen" --version "$version" --entities "$entities" \
        --blocks "$blocks" --memo "$memo" --seed "$seed" "$out" >/dev/null; then
        echo "fuzz-smoke: jwwgen failed for version $version ($shape)" >&2
        rm -f "$out"
      fi
      seed=$((seed + 1))
    done
  done
else
  echo "fuzz-smoke: no jwwgen found; fuzzing the drawing targets from the regressions only" >&2
fi

# Seed texts for the memo target: memos with and without CR LF, placeholders, paths.
printf 'A%%%%\r\nB%%%%%%\r\nC' >"$work/seeds/memo_text/placeholders"
printf '\r\n\r\n\r\n\r' >"$work/seeds/memo_text/breaks"
printf 'C:\\\x95\x5C\\a.jww\r\n  -12abc\r\n' >"$work/seeds/memo_text/path"
printf '\x90\x7D\x96\xCA2\r\n\x90\x7D\x96\xCA10' >"$work/seeds/memo_text/natural"
# Seed tables: CSV with quotes, commas and line breaks in cells, and the JSON of show --json.
printf 'path,line1,line2\r\na.jww,"x,""y""",\r\n' >"$work/seeds/memo_table/quotes"
printf 'line2,path\n"a\r\nb",c\n\n' >"$work/seeds/memo_table/breaks"
printf '[{"path":"a","line1":"\xE3\x80\x9C","ok":true,"line2":null}]' >"$work/seeds/memo_table/json"

# Seed workbooks (the first byte chooses the input's kind, see the target): the workbooks
# LibreOffice Calc saved, a sheet's XML with shared strings, numbers under format codes.
for fixture in tests/fixtures/workbooks/*.xlsx; do
  { printf '\0'; cat "$fixture"; } >"$work/seeds/workbook_read/$(basename "$fixture")"
done
printf '\1<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>46113</v></c><c r="C1" t="inlineStr"><is><r><t>_x000D_</t></r></is></c><c r="D1" s="2"><v>1234567</v></c></row><row><c t="b"><v>1</v></c><c t="e"><v>#VALUE!</v></c><c s="3"><v>1E3</v></c></row></sheetData></worksheet>\0<sst><si><t>001</t><rPh><t>x</t></rPh></si></sst>' \
  >"$work/seeds/workbook_read/sheet_xml"
printf '\2\x00\x00\x00\x00\x40\x84\xE6\x40[$-411]ggge"年"m"月"d"日";#,##0.00_);[Red](0.0E+0);"zero";@' \
  >"$work/seeds/workbook_read/number_format"

seeds_of() {
  case $1 in
    memo_text) echo "$work/seeds/memo_text" ;;
    memo_table) echo "$work/seeds/memo_table" ;;
    workbook_read) echo "$work/seeds/workbook_read" ;;
    *) echo "$work/seeds/drawing" ;;
  esac
}

failed=()
summary=()
for target in "${targets[@]}"; do
  fuzzer=$build_dir/bin/${target}_fuzzer
  corpus=$work/corpus/$target
  artifacts=$work/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  extra=()
  [[ -d fuzz/corpus/$target ]] && extra+=("$source_dir/fuzz/corpus/$target")
  [[ -d fuzz/regressions/$target ]] && extra+=("$source_dir/fuzz/regressions/$target")
  options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$artifacts")
  [[ $target == drawing_* || $target == memo_splice ]] && options+=(-dict="$source_dir/fuzz/jww.dict")
  [[ $target == workbook_read ]] && options+=(-dict="$source_dir/fuzz/workbook.dict")
  # Parallel workers write fuzz-N.log into the current folder: the work folder.
  ((jobs > 1)) && options+=(-jobs="$jobs" -workers="$jobs")
  log=$work/$target.log
  echo "== fuzz $target for ${seconds}s"
  status=0
  (cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$fuzzer" "${options[@]}" "$corpus" "$(seeds_of "$target")" "${extra[@]}") >"$log" 2>&1 ||
    status=$?
  for worker_log in "$work"/fuzz-*.log; do
    [[ -f $worker_log ]] || continue
    cat "$worker_log" >>"$log"
    rm -f "$worker_log"
  done
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  summary+=("$target: $execs runs, ${coverage:-no coverage line}, corpus $(ls "$corpus" | wc -l)")
  if ((status != 0)); then
    echo "fuzz-smoke: $target failed (exit $status); see $log and $artifacts" >&2
    grep -m 20 -E 'ERROR|SUMMARY|broken|runtime error' "$log" >&2 || true
    failed+=("$target")
  fi
done

echo "== replay fuzz/regressions"
for target in "${targets[@]}"; do
  inputs=()
  for input in fuzz/regressions/"$target"/*; do
    [[ -f $input && $(basename "$input") != README* ]] && inputs+=("$input")
  done
  ((${#inputs[@]})) || continue
  if ! "$build_dir/bin/${target}_fuzzer" "${inputs[@]}" >"$work/$target.replay.log" 2>&1; then
    echo "fuzz-smoke: a regression input of $target fails again; see $work/$target.replay.log" >&2
    failed+=("$target (regressions)")
  else
    echo "$target: ${#inputs[@]} regression inputs pass"
  fi
done

printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz-smoke: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz-smoke: no crash, leak or undefined behaviour found"
