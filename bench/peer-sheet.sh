#!/usr/bin/env bash
# Times an A4 sheet of ten 85 x 55 mm cards, whole processes side by side: our CLI laying the
# photo sample card out on the shipped "A4 2x5 centred" layout with cut marks, and Inkscape
# exporting the peers' equivalent sheet (/work/shared/peers/gen_workloads.py: one card and
# nine clones with crop marks), both to a 600 DPI PNG and to PDF.
#
# PEERS (default /work/shared/peers) is where gen_workloads.py lives; it is run in a
# temporary copy. RUNS (default 5) timed runs after WARMUP (default 1) untimed ones; the
# table goes to RESULTS (default $BUILD/peer-sheet.md) and is printed.
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
PEERS=${PEERS:-/work/shared/peers}
peer_setup sheet "$BUILD/vellora-cli"
command -v python3 > /dev/null || { echo "python3 is needed to make the peers' workloads"; exit 1; }

cp "$PEERS/gen_workloads.py" "$OUT/"
python3 "$OUT/gen_workloads.py" > /dev/null
SVG=$OUT/workloads/sheet10.svg
CLI=$(q "$BUILD/vellora-cli")
CARD=resources/samples/photo-card.vlx
LAYOUT='"A4 2x5 centred"'

peer_run \
  "vellora sheet 600 DPI PNG" "$CLI sheet $CARD --layout $LAYOUT --cut-marks 1 --dpi 600 -o $(q "$OUT/vellora.png")" \
  "inkscape sheet 600 DPI PNG" "inkscape $(q "$SVG") --export-type=png --export-dpi=600 --export-filename=$(q "$OUT/inkscape.png")" \
  "vellora sheet PDF" "$CLI sheet $CARD --layout $LAYOUT --cut-marks 1 -o $(q "$OUT/vellora.pdf")" \
  "inkscape sheet PDF" "inkscape $(q "$SVG") --export-type=pdf --export-filename=$(q "$OUT/inkscape.pdf")"
ls -l "$OUT"/vellora.png "$OUT"/inkscape.png "$OUT"/vellora.pdf "$OUT"/inkscape.pdf
