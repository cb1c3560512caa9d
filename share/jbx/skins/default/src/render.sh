#!/usr/bin/env bash
# Renders the default skin's images: writes the SVG sources (icons.py) and
# turns each into a PNG of its own size one directory up (rsvg-convert, from
# librsvg2-bin). Run it after changing icons.py; commit sources and PNGs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python3 "$here/icons.py"
for svg in "$here"/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert --format=png --output="$here/../$name.png" "$svg"
done
echo "rendered $(ls "$here"/*.svg | wc -l) images"
