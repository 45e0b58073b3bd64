#!/usr/bin/env bash
# Times the shipped clip-art played at 600 DPI, whole processes side by side: our player
# drawing every piece of resources/cliparts into one contact sheet (make_cliparts --sheet),
# and Inkscape importing the same EMF and WMF files and exporting each at 600 DPI.
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-clipart.md) and printed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
TOOL="$BUILD/make_cliparts"
RESULTS=${RESULTS:-$BUILD/peer-clipart.md}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
[ -x "$TOOL" ] || { echo "build $TOOL first (make run)"; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is not installed: apt-get install hyperfine"; exit 1; }
command -v inkscape > /dev/null || { echo "inkscape is not installed: apt-get install inkscape"; exit 1; }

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

q() { printf '%q' "$1"; }
ours="timeout 300 $(q "$TOOL") --sheet resources/cliparts 600 $(q "$OUT/sheet.png")"
peer="timeout 600 inkscape --actions=$(q "$actions")"

hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" --export-markdown "$RESULTS" \
  --command-name vellora "$ours" \
  --command-name inkscape "$peer"
echo
cat "$RESULTS"
