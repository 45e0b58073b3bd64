#!/usr/bin/env bash
# Times the bent-text sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/bent-card.vlx, and Inkscape exporting the same card drawn as
# SVG (bench/peers/bent-card.svg). Inkscape is not a build dependency; install it to compare.
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-bent-card.md) and printed.
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
peer_setup bent-card "$BUILD/vellora-cli"
peer_run vellora "$(card_command bent-card png)" inkscape "$(inkscape_command bench/peers/bent-card.svg)"
