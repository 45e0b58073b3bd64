#!/bin/sh
# Time from process start to the first painted main window with a card open (the editor ends
# at once after that paint, without taking its windows apart), beside the CLI
# rendering the same card at screen resolution as a whole process. Runs each RUNS times and
# prints the medians and their ratio (goal: the editor within 3x the CLI).
# Usage: bench/startup.sh [BUILD_DIR] [CARD] [RUNS]
set -eu
build=${1:-build}
card=${2:-resources/samples/text-card.vlx}
runs=${3:-7}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$out/config" HOME="$out"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
clock() { date +%s%N; }

# One warm-up each, so both start from a filled file cache and the first start's
# paper-database copy is not counted.
"$build/vellora" --quit-after-paint "$card" >/dev/null 2>&1
"$build/vellora-cli" render "$card" --dpi 96 -o "$out/card.png" >/dev/null

i=0
while [ $i -lt "$runs" ]; do
    t0=$(clock); "$build/vellora" --quit-after-paint "$card" >/dev/null 2>&1; t1=$(clock)
    echo $(( (t1 - t0) / 1000000 )) >>"$out/editor"
    t0=$(clock); "$build/vellora-cli" render "$card" --dpi 96 -o "$out/card.png" >/dev/null; t1=$(clock)
    echo $(( (t1 - t0) / 1000000 )) >>"$out/cli"
    i=$((i + 1))
done
editor=$(median <"$out/editor")
cli=$(median <"$out/cli")
echo "editor, start to first painted card: ${editor} ms (median of $runs)"
echo "cli, render at 96 dpi:               ${cli} ms (median of $runs)"
awk -v e="$editor" -v c="$cli" 'BEGIN { printf "ratio: %.2fx (goal: at most 3x)\n", (c > 0 ? e / c : 0) }'
