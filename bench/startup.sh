#!/bin/sh
# Time from process start to the first painted main window with a card open (the editor ends
# at once after that paint, without taking its windows apart), beside the CLI rendering the
# same card at screen resolution as a whole process. hyperfine starts both directly, without
# a shell in between, RUNS timed runs of each after a warm-up, in rounds; the means, the
# medians and their ratios are printed (the medians move less on a busy machine; goal: the
# editor within 3x the CLI).
# The editor draws on Qt's offscreen platform unless PLATFORM names another, e.g.
#   PLATFORM=xcb xvfb-run -a bench/startup.sh
# to include talking to an X server.
# Usage: bench/startup.sh [BUILD_DIR] [CARD] [RUNS]
set -eu
build=${1:-build}
card=${2:-resources/samples/text-card.vlx}
runs=${3:-30}
command -v hyperfine >/dev/null || { echo "hyperfine is not installed: scripts/install-deps.sh or apt-get install hyperfine"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM="${PLATFORM:-offscreen}" XDG_CONFIG_HOME="$out/config" HOME="$out"

# The warm-up runs fill the file cache, and the editor's first start copies the paper
# database, which is not counted. The runs come in rounds, the editor's and the CLI's in
# turn, so a stretch of a busy machine falls on both rather than on one.
rounds=5
per=$(( (runs + rounds - 1) / rounds ))
warmup=3
for round in $(seq "$rounds"); do
    hyperfine -N --warmup "$warmup" --runs "$per" --export-json "$out/times$round.json" \
        --command-name editor "$build/vellora --quit-after-paint $card" \
        --command-name cli "$build/vellora-cli render $card --dpi 96 -o $out/card.png" >/dev/null
    warmup=1
done
python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
times = {"editor": [], "cli": []}
for round in range(1, int(sys.argv[2]) + 1):
    for r in json.load(open(f"{sys.argv[1]}/times{round}.json"))["results"]:
        times[r["command"]] += r["times"]
def ms(name):
    t = times[name]
    return statistics.mean(t) * 1000, statistics.stdev(t) * 1000, statistics.median(t) * 1000
e, es, em = ms("editor")
c, cs, cm = ms("cli")
print(f"editor, start to first painted card: {e:.1f} ± {es:.1f} ms (median {em:.1f}, {len(times['editor'])} runs)")
print(f"cli, render at 96 dpi:               {c:.1f} ± {cs:.1f} ms (median {cm:.1f})")
print(f"ratio: {e / c:.2f}x of the means, {em / cm:.2f}x of the medians (goal: at most 3x)")
PY
