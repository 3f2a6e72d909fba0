#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from mvq40-setup.svg
# (run after changing the SVG; the install test checks that they match).
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" mvq40-setup.svg -o "${size}x${size}/mvq40-setup.png"
done
