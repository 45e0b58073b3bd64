#!/usr/bin/env bash
# Times the photo sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/photo-card.vlx (opening the document and decoding its pictures
# included), and Inkscape exporting the same card drawn as SVG with the photograph and the
# other pictures embedded (bench/peers/photo-card.svg.in, filled in here from resources/).
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-photo-card.md) and printed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
CLI="$BUILD/vellora-cli"
RESULTS=${RESULTS:-$BUILD/peer-photo-card.md}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
[ -x "$CLI" ] || { echo "build $CLI first (make run or make test)"; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is not installed: apt-get install hyperfine"; exit 1; }
command -v inkscape > /dev/null || { echo "inkscape is not installed: apt-get install inkscape"; exit 1; }

# The pictures go into the SVG as base64, as they go into the card as embedded data.
b64() { base64 -w0 "$1"; }
sed -e "s|@BACKGROUND@|$(b64 resources/backgrounds/texture-paper.jpg)|" \
    -e "s|@FRAME@|$(b64 resources/backgrounds/dots-coral.jpg)|" \
    bench/peers/photo-card.svg.in > "$OUT/card.part"
# The photograph is too long for one sed argument: substituted from a file.
b64 resources/samples/photo.jpg > "$OUT/photo.b64"
awk -v f="$OUT/photo.b64" 'BEGIN { getline p < f } { gsub(/@PHOTO@/, p); print }' "$OUT/card.part" > "$OUT/card.svg"

q() { printf '%q' "$1"; }
ours="timeout 300 $(q "$CLI") render resources/samples/photo-card.vlx --dpi 600 -o $(q "$OUT/vellora.png")"
peer="timeout 300 inkscape $(q "$OUT/card.svg") --export-type=png --export-dpi=600 --export-filename=$(q "$OUT/inkscape.png")"

hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" --export-markdown "$RESULTS" \
  --command-name vellora "$ours" \
  --command-name inkscape "$peer"
echo
cat "$RESULTS"
