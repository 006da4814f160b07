#!/usr/bin/env bash
# Draws the page's icons from web/icon.svg with rsvg-convert (Debian's
# librsvg2-bin). The PNGs are committed: the build and the web zip take them
# as they are, whatever rasteriser a machine has. Run this after changing
# the SVG, and commit what it writes.
#
#   icon-192.png, icon-512.png   the icon as drawn
#   icon-maskable-512.png        the icon at 80 % on a full square of its
#                                background, for launchers that cut their
#                                own shape: all that is drawn stays inside
#                                the circle every mask keeps (40 % of the
#                                width from the centre)
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null ||
  { echo "icons.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
rsvg-convert -w 192 -h 192 icon.svg -o icon-192.png
rsvg-convert -w 512 -h 512 icon.svg -o icon-512.png
rsvg-convert -w 410 -h 410 --page-width 512 --page-height 512 --left 51 --top 51 \
  -b '#1a5f9e' icon.svg -o icon-maskable-512.png
