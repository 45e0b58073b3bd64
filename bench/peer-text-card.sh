#!/usr/bin/env bash
# Times the text sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/text-card.vlx, and Inkscape exporting the same card drawn as
# SVG (bench/peers/text-card.svg). Inkscape is not a build dependency; install it to compare.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
CLI="$BUILD/vellora-cli"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
[ -x "$CLI" ] || { echo "build $CLI first (make run or make test)"; exit 1; }
command -v inkscape > /dev/null || { echo "inkscape is not installed: apt-get install inkscape"; exit 1; }
farm-bench -n "${RUNS:-5}" --timeout 300 \
  --vs "inkscape bench/peers/text-card.svg --export-type=png --export-dpi=600 --export-filename=$OUT/inkscape.png" \
  -- "$CLI" render resources/samples/text-card.vlx --dpi 600 -o "$OUT/vellora.png"
