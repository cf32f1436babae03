#!/usr/bin/env bash
# Runs the benchmarks and prints one table: each measured operation next to the plain file
# operation on the same bytes, their ratio and the target ratio.
#
#   scripts/bench-table.sh [BUILD_DIR]      (default: build)
#
# The sizes shrink for a quick run through TAV1_BENCH_DRAWING_MB (default 100),
# TAV1_BENCH_SMALL_MB (default 80, the drawing of small records),
# TAV1_BENCH_FILES (default 3000) and TAV1_BENCH_FILE_KB (default 300). The drawings are
# generated under $TMPDIR (or /tmp) and removed afterwards. TAV1_BENCH_REPETITIONS=N runs
# each benchmark N times and compares the medians (steadier on a busy machine). Exits 1 when
# a ratio misses its target, 2 when a benchmark fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
for program in drawing_bench batch_bench jwwgen; do
  if [[ ! -x $build_dir/bin/$program ]]; then
    echo "bench-table: $build_dir/bin/$program is missing; build with -DTAV1_BUILD_BENCH=ON" >&2
    exit 2
  fi
done

repetitions=(--benchmark_repetitions="${TAV1_BENCH_REPETITIONS:-1}")
if ((${TAV1_BENCH_REPETITIONS:-1} > 1)); then
  repetitions+=(--benchmark_report_aggregates_only=true)
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

echo "Running the large-drawing benchmarks (${TAV1_BENCH_DRAWING_MB:-100} MB)..." >&2
"$build_dir/bin/drawing_bench" "${repetitions[@]}" --benchmark_format=json --benchmark_out_format=json \
  --benchmark_out="$results/drawing.json" >/dev/null
echo "Running the batch benchmarks (${TAV1_BENCH_FILES:-3000} files of" \
  "${TAV1_BENCH_FILE_KB:-300} KB)..." >&2
"$build_dir/bin/batch_bench" "${repetitions[@]}" --benchmark_format=json --benchmark_out_format=json \
  --benchmark_out="$results/batch.json" >/dev/null

python3 - "$results/drawing.json" "$results/batch.json" <<'EOF'
import json
import sys

runs = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for run in json.load(f)["benchmarks"]:
            if run.get("error_occurred"):
                print(f"bench-table: {run['name']} failed: {run.get('error_message')}",
                      file=sys.stderr)
                sys.exit(2)
            # With repetitions only the median of each benchmark is kept.
            if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
                continue
            runs[run["run_name"].split("/")[0]] = run

def seconds(name):
    run = runs[name]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale

rows = [
    ("load + save of the large drawing", "BM_DrawingLoadSave",
     "read + durable write of its bytes", "BM_DrawingPlainReadWrite", 2.0),
    ("load of the large drawing", "BM_DrawingLoad",
     "read of its bytes", "BM_DrawingPlainRead", None),
    ("save of the large drawing", "BM_DrawingSave",
     "durable write of its bytes", "BM_DrawingPlainReadWrite", None),
    ("memo rewrite of it by splicing (set)", "BM_DrawingSpliceRewrite",
     "read + durable write of its bytes", "BM_DrawingPlainReadWrite", 1.3),
    ("header and list check of it (show)", "BM_DrawingHeaderAndListCheck",
     "read of its bytes", "BM_DrawingPlainRead", 1.5),
    ("adding every drawing of the folder", "BM_BatchAddFiles",
     "reading them", "BM_BatchPlainRead", 3.0),
    ("executing every drawing of the folder", "BM_BatchExecute",
     "copying each twice, durably", "BM_BatchPlainCopyTwice", 3.0),
]

missed = False
print(f"{'operation':40} {'time':>10}   {'baseline':36} {'time':>10} {'ratio':>7} {'target':>7}")
for label, name, base_label, base, target in rows:
    ratio = seconds(name) / seconds(base)
    verdict = ""
    if target is not None:
        verdict = f"<= {target:g}" + ("" if ratio <= target else "  MISSED")
        missed |= ratio > target
    print(f"{label:40} {seconds(name):9.3f}s   {base_label:36} {seconds(base):9.3f}s "
          f"{ratio:7.2f} {verdict:>7}")

peak = runs["BM_DrawingLoadPeakMemory"]
ratio = peak["peak_growth_ratio"]
verdict = "<= 2" + ("" if ratio <= 2.0 else "  MISSED")
missed |= ratio > 2.0
print(f"{'peak memory growth while loading':40} {peak['peak_growth_bytes'] / 2**20:8.1f}MB   "
      f"{'size of the drawing':36} {peak['file_bytes'] / 2**20:8.1f}MB {ratio:7.2f} {verdict:>7}")
rewrite = runs["BM_DrawingRewritePeakMemory"]
growth = rewrite["peak_growth_bytes"]
verdict = "<= 64MB" + ("" if growth <= 64 * 2**20 else "  MISSED")
missed |= growth > 64 * 2**20
print(f"{'peak memory growth while rewriting':40} {growth / 2**20:8.1f}MB   "
      f"{'size of the drawing':36} {rewrite['file_bytes'] / 2**20:8.1f}MB {'':7} {verdict:>7}")
small = runs["BM_SmallRecordsLoadPeakMemory"]
ratio = small["peak_growth_ratio"]
verdict = "<= 2" + ("" if ratio <= 2.0 else "  MISSED")
missed |= ratio > 2.0
print(f"{'peak growth, drawing of small records':40} {small['peak_growth_bytes'] / 2**20:8.1f}MB   "
      f"{'size of the drawing':36} {small['file_bytes'] / 2**20:8.1f}MB {ratio:7.2f} {verdict:>7}")
adding = runs["BM_BatchAddFilesMemory"]
growth = adding["peak_growth_bytes"]
print(f"{'peak memory growth while adding':40} {growth / 2**20:8.1f}MB   "
      f"{'the same for a tenth of the files':36} {adding['tenth_peak_growth_bytes'] / 2**20:8.1f}MB "
      f"{'':7} (folder {adding['folder_bytes'] / 2**20:.0f} MB, largest drawing "
      f"{adding['largest_file_bytes'] / 2**10:.0f} KB)")
sys.exit(1 if missed else 0)
EOF
