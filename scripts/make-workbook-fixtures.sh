#!/usr/bin/env bash
# Makes the workbooks of tests/fixtures/workbooks as LibreOffice Calc writes them, each with
# the CSV that Calc itself exports of its first sheet, cells as Calc shows them (NAME.csv,
# UTF-8), which the tests compare with what the project reads. Calc runs headless through
# file conversions only (no macros, no UNO):
#
#   calc-cell-types.xlsx       calc-cell-types.fods (beside it, cells typed by hand: text,
#                              General numbers, dates, a time, a formula, #VALUE!, 0.00, 000,
#                              an empty row, a second sheet) saved as .xlsx by Calc
#   calc-sheets-reordered.xlsx the same with its second sheet moved in front, as Excel stores a
#                              moved sheet (the first sheet is then xl/worksheets/sheet2.xml)
#   calc-memo-table.xlsx       `jwwmemo show --xlsx` over the drawings below, opened in Calc
#                              and saved again
#   calc-memo-table-edited.xlsx the same with three cells edited (flat ODS, the cells'
#                              texts changed, saved as .xlsx)
#   calc-csv-import.xlsx       `jwwmemo show --csv` of the same drawings opened by Calc with
#                              its default column types (001 becomes 1) and saved as .xlsx
#
# The drawings: 図面/図1.jww ... 図面/図8.jww (relative to the table), made by jwwgen with the
# memos in `memos` below (Shift_JIS, version 600, seeds 1 to 8).
#
#   scripts/make-workbook-fixtures.sh [BUILD_DIR]      (default: build, for jwwgen and jwwmemo)
#
# Needs soffice (Debian's libreoffice-calc-nogui: scripts/install-deps.sh fixtures). CI does
# not run it: the files it makes are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
out=$root/tests/fixtures/workbooks

scripts/install-deps.sh fixtures
for tool in jwwgen jwwmemo; do
  [[ -x $build/bin/$tool ]] || { echo "make-workbook-fixtures: $build/bin/$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Calc keeps its profile under HOME: a fresh one, nothing of the user's is read or changed.
export HOME=$work/home
mkdir -p "$HOME"

# Converts $1 into the folder $3 as the type $2 ("xlsx", "fods", a CSV filter); further
# arguments go to soffice before the file (an import filter).
convert() {
  local file=$1 type=$2 folder=$3
  shift 3
  soffice --headless --norestore "$@" --convert-to "$type" --outdir "$folder" "$file" \
    >"$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
}
# The first sheet of the workbook $1 as Calc shows it: comma, quote, UTF-8 (76), from row 1,
# cells as shown, sheet 1 only; written as $out/NAME.csv.
shown_csv() {
  local name
  name=$(basename "$1" .xlsx)
  rm -rf "$work/csv"
  convert "$1" 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,1' "$work/csv"
  mv "$work/csv"/*.csv "$out/$name.csv"
}

# 1. Cells typed by hand.
convert "$out/calc-cell-types.fods" xlsx "$out"
shown_csv "$out/calc-cell-types.xlsx"

# 2. The same, its second sheet listed first (Calc itself would renumber the parts).
python3 - "$out/calc-cell-types.xlsx" "$out/calc-sheets-reordered.xlsx" <<'EOF'
import re, sys, zipfile
source, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "xl/workbook.xml":
            text = data.decode("utf-8")
            sheets = re.findall(r"<sheet [^>]*/>", text)
            assert len(sheets) == 2, sheets
            text = text.replace(sheets[0] + sheets[1], sheets[1] + sheets[0])
            data = text.encode("utf-8")
        zout.writestr(item, data)
EOF
shown_csv "$out/calc-sheets-reordered.xlsx"

# 3. The memo table of eight drawings, through Calc.
memos=(
  "001|00012"
  "1-2|2026/4/1"
  "=A1+1|1.50"
  "1E3|12:30"
  "髙﨑 図面|"
  'a,b "q"|'"'"'quoted'
  "|TRUE"
  "0.1|-5"
)
mkdir -p "$work/table/図面"
for i in "${!memos[@]}"; do
  n=$((i + 1))
  line1=${memos[$i]%%|*}
  line2=${memos[$i]#*|}
  # (the x keeps the shell from dropping the CR LF before an empty line2)
  memo=$(printf '%s\r\n%s' "$line1" "$line2" | iconv -f UTF-8 -t CP932; printf x)
  memo=${memo%x}
  "$build/bin/jwwgen" --version 600 --entities 2 --blocks 0 --memo "$memo" --seed "$n" \
    "$work/table/図面/図$n.jww" >/dev/null
done
(cd "$work/table" && "$build/bin/jwwmemo" show --xlsx memo-table.xlsx 図面 >/dev/null &&
  "$build/bin/jwwmemo" show --csv 図面 >memo-table.csv)

mkdir -p "$work/calc"
convert "$work/table/memo-table.xlsx" xlsx "$work/calc"
cp "$work/calc/memo-table.xlsx" "$out/calc-memo-table.xlsx"
shown_csv "$out/calc-memo-table.xlsx"

# 4. Three cells edited: the texts of 図1's line1, 図3's line1 and 図5's line1.
convert "$work/table/memo-table.xlsx" fods "$work/calc"
fods=$work/calc/memo-table.fods
for edit in '001|002' '=A1+1|=A1+2' '髙﨑 図面|髙﨑 図面 改訂B'; do
  from="<text:p>${edit%%|*}</text:p>"
  grep -qF "$from" "$fods" || { echo "make-workbook-fixtures: no cell $from" >&2; exit 1; }
  python3 - "$fods" "$from" "<text:p>${edit#*|}</text:p>" <<'EOF'
import sys
path, old, new = sys.argv[1:]
text = open(path, encoding="utf-8").read()
assert text.count(old) == 1, old
open(path, "w", encoding="utf-8").write(text.replace(old, new))
EOF
done
mkdir -p "$work/edited"
convert "$fods" xlsx "$work/edited"
cp "$work/edited/memo-table.xlsx" "$out/calc-memo-table-edited.xlsx"
shown_csv "$out/calc-memo-table-edited.xlsx"

# 5. The CSV table opened as Calc opens any CSV: UTF-8, its own column types, special
# numbers (dates) detected, as its import dialog offers them.
mkdir -p "$work/import"
convert "$work/table/memo-table.csv" xlsx "$work/import" --infilter='CSV:44,34,76,1,,0,false,true'

cp "$work/import/memo-table.xlsx" "$out/calc-csv-import.xlsx"
shown_csv "$out/calc-csv-import.xlsx"

ls -l "$out"
