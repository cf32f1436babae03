#!/usr/bin/env bash
# Draws the program's icon from packaging/icons/tav1.svg at the sizes desktops ask for
# (packaging/icons/png/tav1-N.png) and packs the Windows sizes into packaging/windows/tav1.ico.
# The results are kept in the tree, so a build needs neither librsvg nor icoutils; run this
# again after changing the drawing and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in rsvg-convert icotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: apt-get install librsvg2-bin icoutils" >&2
    exit 1
  fi
done

svg=packaging/icons/tav1.svg
out=packaging/icons/png
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$svg" --output "$out/tav1-$size.png"
done

# Windows shows 16 to 48 in lists and menus and 256 on large-icon views; the 256 image is kept
# as PNG inside the .ico (-r), as Windows expects, the small ones as plain bitmaps.
icotool --create --output packaging/windows/tav1.ico \
  "$out/tav1-16.png" "$out/tav1-24.png" "$out/tav1-32.png" "$out/tav1-48.png" \
  "$out/tav1-64.png" --raw="$out/tav1-256.png"
echo "Icons written to $out and packaging/windows/tav1.ico"
