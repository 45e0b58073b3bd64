# Sourced by the bench/peer-*.sh scripts: what every whole-process comparison with Inkscape
# shares. peer_setup NAME TOOL checks the tools and sets BUILD, RESULTS (default
# $BUILD/peer-NAME.md) and OUT (a temporary folder removed on exit); peer_run LABEL COMMAND ...
# times the commands side by side with hyperfine (RUNS timed runs after WARMUP untimed ones),
# writes the markdown table to RESULTS and prints it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# hyperfine runs each command through a shell: quote every path once with q.
q() { printf '%q' "$1"; }

peer_setup() {
  local name=$1 tool=$2
  BUILD=${BUILD:-build}
  RESULTS=${RESULTS:-$BUILD/peer-$name.md}
  OUT=$(mktemp -d)
  trap 'rm -rf "$OUT"' EXIT
  [ -x "$tool" ] || { echo "build $tool first (make run or make test)"; exit 1; }
  command -v hyperfine > /dev/null || { echo "hyperfine is not installed: scripts/install-deps.sh or apt-get install hyperfine"; exit 1; }
  command -v inkscape > /dev/null || { echo "inkscape is not installed: apt-get install inkscape"; exit 1; }
}

peer_run() {
  local args=()
  while [ $# -ge 2 ]; do
    args+=(--command-name "$1" "$2")
    shift 2
  done
  hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" --export-markdown "$RESULTS" "${args[@]}"
  echo
  cat "$RESULTS"
}

# A sample card exported by our CLI beside Inkscape exporting its SVG, both at 600 DPI as PNG.
# A hung export is cut off after 300 s so one bad run cannot stall the comparison.
card_command() { echo "timeout 300 $(q "$BUILD/vellora-cli") render resources/samples/$1.vlx --dpi 600 -o $(q "$OUT/vellora.$2")"; }
inkscape_command() { echo "timeout 300 inkscape $(q "$1") --export-type=png --export-dpi=600 --export-filename=$(q "$OUT/inkscape.png")"; }
