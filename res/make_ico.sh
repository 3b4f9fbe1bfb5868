#!/usr/bin/env bash
# Renders an SVG at each of the given pixel sizes and assembles the images into
# one Windows icon file, so that Windows picks a drawing made for the size it
# shows rather than scaling one:
#   make_ico.sh SOURCE.svg OUTPUT.ico SIZE...
# rsvg-convert draws the SVG (ImageMagick here has no SVG reader of its own);
# ImageMagick's convert writes the .ico (PNG-compressed at 256 px, as Windows
# expects, plain bitmaps with alpha below).
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 SOURCE.svg OUTPUT.ico SIZE..." >&2; exit 2; }
source=$1 output=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=()
for size in "$@"; do
    rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$source"
    images+=("PNG32:$work/$size.png")
done
convert "${images[@]}" "$work/out.ico"
mv "$work/out.ico" "$output"
