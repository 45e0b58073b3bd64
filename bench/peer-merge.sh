#!/usr/bin/env bash
# Times a merge of 1,000 contact records into a PDF, whole processes side by side: our CLI
# filling the linked texts of the photo sample card (linked by make_merge_sample) one card per
# record on the shipped "A4 2x5 centred" layout, and glabels-3-batch merging the same records
# onto the peers' 10-up card (/work/shared/peers/gen_workloads.py). The CSV columns are
# renamed to our contact fields; the records are the same. Prints the two PDF sizes.
#
# PEERS (default /work/shared/peers); RUNS (default 2) timed runs after WARMUP (default 0);
# the table goes to RESULTS (default $BUILD/peer-merge.md).
source "$(dirname "$0")/peer-common.sh"
BUILD=${BUILD:-build}
PEERS=${PEERS:-/work/shared/peers}
RUNS=${RUNS:-2}
WARMUP=${WARMUP:-0}
peer_setup merge "$BUILD/vellora-cli"
command -v glabels-3-batch > /dev/null || { echo "glabels-3-batch is not installed: apt-get install glabels"; exit 1; }
[ -x "$BUILD/make_merge_sample" ] || { echo "build make_merge_sample first"; exit 1; }

cp "$PEERS/gen_workloads.py" "$OUT/"
python3 "$OUT/gen_workloads.py" > /dev/null
WL=$OUT/workloads
"$BUILD/make_merge_sample" resources/samples/photo-card.vlx "$OUT/merge-card.vlx"
sed '1s/.*/NAME,POSI,TELEO,EMAILO,WWW,STREET,CITY/' "$WL/records1000.csv" > "$OUT/records1000.csv"

CLI=$(q "$BUILD/vellora-cli")
peer_run \
  "vellora merge 1000" "$CLI merge $(q "$OUT/merge-card.vlx") --contacts $(q "$OUT/records1000.csv") --layout \"A4 2x5 centred\" --per-record card -o $(q "$OUT/vellora.pdf") 2> /dev/null" \
  "glabels-3-batch merge 1000" "cd $(q "$WL") && glabels-3-batch -C -i records1000.csv -o $(q "$OUT/glabels.pdf") card.glabels > /dev/null 2>&1"
ls -l "$OUT/vellora.pdf" "$OUT/glabels.pdf"
command -v pdfinfo > /dev/null && { pdfinfo "$OUT/vellora.pdf" | grep Pages; pdfinfo "$OUT/glabels.pdf" | grep Pages; }
