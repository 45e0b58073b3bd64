#!/usr/bin/env bash
# Times the photo sample card exported at 600 DPI, whole processes side by side: our CLI
# rendering resources/samples/photo-card.vlx (opening the document and decoding its pictures
# included), and Inkscape exporting the same card drawn as SVG with the photograph and the
# other pictures embedded (bench/peers/photo-card.svg.in, filled in here from resources/).
#
# RUNS (default 5) timed runs per command after WARMUP (default 1) untimed ones; the table
# is written as markdown to RESULTS (default $BUILD/peer-photo-card.md) and printed.
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
peer_setup photo-card "$BUILD/vellora-cli"

# The pictures go into the SVG as base64, as they go into the card as embedded data.
b64() { base64 -w0 "$1"; }
sed -e "s|@BACKGROUND@|$(b64 resources/backgrounds/texture-paper.jpg)|" \
    -e "s|@FRAME@|$(b64 resources/backgrounds/dots-coral.jpg)|" \
    bench/peers/photo-card.svg.in > "$OUT/card.part"
# The photograph is too long for one sed argument: substituted from a file.
b64 resources/samples/photo.jpg > "$OUT/photo.b64"
awk -v f="$OUT/photo.b64" 'BEGIN { getline p < f } { gsub(/@PHOTO@/, p); print }' "$OUT/card.part" > "$OUT/card.svg"

peer_run vellora "$(card_command photo-card png)" inkscape "$(inkscape_command "$OUT/card.svg")"
