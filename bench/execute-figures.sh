#!/usr/bin/env bash
# "実　行" on many drawings as a user meets it (`jwwmemo set`, every drawing changed, with
# backups), timed side by side in one run with the batch metadata editor exiftool rewriting a
# comment in as many JPEGs of the same size (keeping its *_original copies), and with copying
# each file twice with dd conv=fsync (the backup and the rewrite, each flushed). Medians of
# RUNS runs; the flush calls of one `set` run counted with strace.
#   bench/execute-figures.sh [BUILD_DIR] [DRAWINGS] [KB]      (defaults: build 300 300)
# OTHER_JWWMEMO=path/to/jwwmemo adds another build's `set` to the same rounds (before/after).
# Needs: bc, ImageMagick's convert, exiftool (libimage-exiftool-perl), strace.
# Changes nothing outside its scratch folder ($TMPDIR or /tmp).
set -u
b=$(cd "${1:-build}/bin" && pwd) || exit 2
n=${2:-300}
kb=${3:-300}
runs=${RUNS:-3}
other=${OTHER_JWWMEMO:-}
for p in jwwmemo jwwgen; do [ -x "$b/$p" ] || { echo "missing $b/$p"; exit 2; }; done
for c in bc convert exiftool strace; do command -v $c >/dev/null || { echo "missing $c"; exit 2; }; done
w=$(mktemp -d "${TMPDIR:-/tmp}/execute-figures.XXXXXX"); trap 'rm -rf "$w"' EXIT
t() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
med() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { echo "scale=2; $1 / $2" | bc; }
flushes() {  # flush calls of one run of the command line $2 in the folder $1
  (cd "$1" && strace -f -c -e trace=fsync,fdatasync,syncfs,sync sh -c "$2" 2>&1 >/dev/null) |
    awk '/fsync|fdatasync|syncfs|sync$/ {n += $4} END {print n+0}'
}

mkdir -p "$w/j" "$w/o" "$w/p" "$w/d/Bak"
"$b/jwwgen" --version 600 --entities 4000 --blocks 3 --memo $'A\r\nB' --seed 3 \
  --target-bytes $((kb * 1000)) "$w/one.jww" >/dev/null
# Noise until the JPEG reaches the size of a drawing.
side=$(echo "sqrt($kb * 1000 / 0.73)" | bc)
(cd "$w/p" && convert -size ${side}x${side} xc:gray +noise Random -quality 92 one.jpg)
for i in $(seq 1 "$n"); do
  cp "$w/one.jww" "$w/j/d$i.jww"; cp "$w/one.jww" "$w/o/d$i.jww"; cp "$w/one.jww" "$w/d/d$i.jww"
  cp "$w/p/one.jpg" "$w/p/p$i.jpg"
done
rm "$w/p/one.jpg"
echo "$n drawings of $(stat -c %s "$w/one.jww") bytes, $n JPEGs of $(stat -c %s "$w/p/p1.jpg") bytes; medians of $runs side-by-side runs on a shared machine (load $(cut -d' ' -f1-3 /proc/loadavg))"

J=(); O=(); E=(); D=()
copy_twice() {  # each file copied into Bak and over itself, every copy flushed
  for f in "$w"/d/*.jww; do
    dd if="$f" of="$w/d/Bak/${f##*/}" bs=1M conv=fsync status=none
    dd if="$f" of="$f.new" bs=1M conv=fsync status=none && mv "$f.new" "$f"
  done
}
for i in $(seq 1 "$runs"); do
  J+=("$(t sh -c "cd '$w/j' && '$b/jwwmemo' set --line1 'r$i' *.jww")")
  [ -n "$other" ] && O+=("$(t sh -c "cd '$w/o' && '$other' set --line1 'r$i' *.jww")")
  E+=("$(t sh -c "cd '$w/p' && rm -f *_original && exiftool -q -Comment='r$i' *.jpg")")
  D+=("$(t copy_twice)")
done
jm=$(med "${J[@]}"); em=$(med "${E[@]}"); dm=$(med "${D[@]}")
echo "jwwmemo set: ${jm}s ($(echo "scale=0; $n / $jm" | bc) drawings/s), $(flushes "$w/j" "'$b/jwwmemo' set --line1 final *.jww") flush calls"
if [ -n "$other" ]; then
  om=$(med "${O[@]}")
  echo "other jwwmemo set: ${om}s, $(flushes "$w/o" "'$other' set --line1 final *.jww") flush calls; this build $(ratio "$jm" "$om")x"
fi
echo "exiftool -Comment: ${em}s, $(flushes "$w/p" "rm -f *_original; exiftool -q -Comment=final *.jpg") flush calls"
echo "dd conv=fsync twice: ${dm}s"
echo "set $(ratio "$jm" "$em")x exiftool, $(ratio "$jm" "$dm")x dd conv=fsync twice"
