#!/usr/bin/env bash
# Renders the program icon (ui/window/resources/kavrik.svg) into the PNG sizes the window and
# the desktop entry use. Needs rsvg-convert (Debian librsvg2-bin); run after changing the SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../ui/window/resources"
for size in 16 32 48 64 128; do
    rsvg-convert -w "$size" -h "$size" kavrik.svg -o "kavrik-$size.png"
done
