#!/usr/bin/env bash
# Times the shipped clip-art played at 600 DPI, whole processes side by side: our player
# drawing every piece of resources/cliparts into one contact sheet (make_cliparts --sheet),
# and Inkscape importing the same EMF and WMF files and exporting each at 600 DPI.
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-clipart.md) and printed.
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
TOOL="$BUILD/make_cliparts"
peer_setup clipart "$TOOL"

# Flat copies with unique names, so Inkscape writes one picture per piece beside it.
mkdir -p "$OUT/in"
find resources/cliparts -type f \( -name '*.emf' -o -name '*.wmf' \) | sort | while read -r f; do
  cp "$f" "$OUT/in/$(basename "$(dirname "$f")")-$(basename "$f")"
done

# One Inkscape process imports and exports every file in turn (given many files on its
# command line at once, Inkscape 1.2 stops with a trap; a process per file would time
# its start-up 46 times).
actions=""
for f in "$OUT"/in/*; do
  actions="${actions}file-open:$f;export-type:png;export-dpi:600;export-filename:${f%.*}.png;export-do;file-close;"
done

peer_run vellora "timeout 300 $(q "$TOOL") --sheet resources/cliparts 600 $(q "$OUT/sheet.png")" \
  inkscape "timeout 600 inkscape --actions=$(q "$actions")"
