#!/usr/bin/env bash
# Renders the 32 x 32 PNGs the program compiles in from their SVG sources.
# Run after changing an SVG, and commit both.
set -euo pipefail
cd "$(dirname "$0")"
for name in picture icon; do
    if command -v rsvg-convert >/dev/null; then
        rsvg-convert -w 32 -h 32 -o "$name.png" "$name.svg"
    else
        convert -background none -density 96 "$name.svg" -resize 32x32 -strip "PNG32:$name.png"
    fi
done
