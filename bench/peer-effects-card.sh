#!/usr/bin/env bash
# Times the effects sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/effects-card.vlx, and Inkscape exporting the same card drawn as
# SVG (bench/peers/effects-card.svg). Inkscape is not a build dependency; install it to compare.
#
# A third command, vellora-bmp, writes the same render as BMP: the PNG writer compresses at
# level 9 (as the format requires), which costs more than loading and drawing the card.
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-effects-card.md) and printed.
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
peer_setup effects-card "$BUILD/vellora-cli"
peer_run vellora "$(card_command effects-card png)" vellora-bmp "$(card_command effects-card bmp)" \
  inkscape "$(inkscape_command bench/peers/effects-card.svg)"
