#!/usr/bin/env bash
# Times the bent-text sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/bent-card.vlx, and Inkscape exporting the same card drawn as
# SVG (bench/peers/bent-card.svg). Inkscape is not a build dependency; install it to compare.
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-bent-card.md) and printed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
CLI="$BUILD/vellora-cli"
RESULTS=${RESULTS:-$BUILD/peer-bent-card.md}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
[ -x "$CLI" ] || { echo "build $CLI first (make run or make test)"; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is not installed: scripts/install-deps.sh or apt-get install hyperfine"; exit 1; }
command -v inkscape > /dev/null || { echo "inkscape is not installed: apt-get install inkscape"; exit 1; }

# hyperfine runs each command through a shell: quote every path once here. A hung export is
# cut off after 300 s so one bad run cannot stall the comparison.
q() { printf '%q' "$1"; }
ours="timeout 300 $(q "$CLI") render resources/samples/bent-card.vlx --dpi 600 -o $(q "$OUT/vellora.png")"
peer="timeout 300 inkscape bench/peers/bent-card.svg --export-type=png --export-dpi=600 --export-filename=$(q "$OUT/inkscape.png")"

hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" --export-markdown "$RESULTS" \
  --command-name vellora "$ours" \
  --command-name inkscape "$peer"
echo
cat "$RESULTS"
