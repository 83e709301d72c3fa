#!/usr/bin/env bash
# Refreshes the committed PNG copies of the program icon (icons/hicolor/NxN/apps/tunegrid.png)
# from icons/tunegrid.svg. Run it after changing the icon; the build itself only uses the SVG.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046 # pkg-config prints several flags that must split
g++ -std=c++20 -fPIC "$here/tools/svg2png.cpp" -o "$work/svg2png" $(pkg-config --cflags --libs Qt6Svg)
for size in 16 32 48 64 128 256; do
    dir="$here/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    "$work/svg2png" "$here/icons/tunegrid.svg" "$dir/tunegrid.png" "$size" "$size"
done
