#!/usr/bin/env bash
# Times the text sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/text-card.vlx, and Inkscape exporting the same card drawn as
# SVG (bench/peers/text-card.svg). Inkscape is not a build dependency; install it to compare.
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-text-card.md) and printed.
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
peer_setup text-card "$BUILD/vellora-cli"
peer_run vellora "$(card_command text-card png)" inkscape "$(inkscape_command bench/peers/text-card.svg)"
