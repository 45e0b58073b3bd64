#!/usr/bin/env bash
# Times the contact import (BM_ImportContacts10k) beside sqlite3's own ".import" of the very
# same 10,000-row CSV into an empty table of the same fields, in one run, and the panel's
# filter (BM_FilterContacts10k) beside the import. Goals: the import within 2x of sqlite3, the
# filter under a tenth of the import.
#   bench/contacts-vs-sqlite3.sh [BUILD_BENCH]   (default build-bench; `make bench` builds it)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_BENCH=${1:-build-bench}
BENCH=$BUILD_BENCH/bench/vellora_bench
[ -x "$BENCH" ] || { echo "build the benchmarks first: make bench"; exit 1; }
command -v sqlite3 > /dev/null || { echo "sqlite3 is not installed: scripts/install-deps.sh or apt-get install sqlite3"; exit 1; }

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
CSV=$OUT/contacts.csv

VELLORA_CONTACTS_CSV=$CSV "$BENCH" --benchmark_filter='BM_(Import|Filter)Contacts10k' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json > "$OUT/bench.json"
ours() { # median real time in ms of a benchmark
  python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
for b in d["benchmarks"]:
    if b["run_name"]==sys.argv[2] and b.get("aggregate_name")=="median":
        t=b["real_time"]; u=b["time_unit"]
        print(t*{"ns":1e-6,"us":1e-3,"ms":1,"s":1e3}[u])' "$OUT/bench.json" "$1"
}
IMPORT_MS=$(ours BM_ImportContacts10k)
FILTER_MS=$(ours BM_FilterContacts10k)

# The same table as the contact table, created empty before each timed import.
SCHEMA='CREATE TABLE "data." ("IDENTYFIKA" REAL'
for f in COMPANY CITY STREET TELEC EMAILC WWW INFO NAME POSI TELEO TELEM EMAILO INFO1 INFO2 INFO3 \
         INFO4 INFO5 INFO6 INFO7 INFO8 INFO9; do SCHEMA+=", \"$f\" VARCHAR(200)"; done
SCHEMA+=', "MEMO1" TEXT, "MEMO2" TEXT, "MEMO3" TEXT);'
# .import fills the named columns of a view over the CSV's own fifteen columns.
VIEW='CREATE VIEW incoming AS SELECT COMPANY, CITY, STREET, TELEC, EMAILC, WWW, INFO, NAME, POSI, TELEO, TELEM, EMAILO, INFO1, INFO2, INFO3 FROM "data.";'
TRIGGER='CREATE TRIGGER incoming_insert INSTEAD OF INSERT ON incoming BEGIN INSERT INTO "data." (COMPANY, CITY, STREET, TELEC, EMAILC, WWW, INFO, NAME, POSI, TELEO, TELEM, EMAILO, INFO1, INFO2, INFO3) VALUES (NEW.COMPANY, NEW.CITY, NEW.STREET, NEW.TELEC, NEW.EMAILC, NEW.WWW, NEW.INFO, NEW.NAME, NEW.POSI, NEW.TELEO, NEW.TELEM, NEW.EMAILO, NEW.INFO1, NEW.INFO2, NEW.INFO3); END;'
SQLITE_TIMES=()
for run in 1 2 3 4 5; do
  rm -f "$OUT/sqlite.db"
  sqlite3 "$OUT/sqlite.db" "$SCHEMA" "$VIEW" "$TRIGGER"
  # The whole sqlite3 process is timed (".timer" does not time dot-commands); its start-up
  # is about a millisecond, which only favours our side's figure a little.
  start=$(date +%s%N)
  sqlite3 "$OUT/sqlite.db" ".import --csv --skip 1 $CSV incoming"
  t=$(( ($(date +%s%N) - start) / 1000 ))
  t=$(awk -v us="$t" 'BEGIN { print us / 1000 }')
  rows=$(sqlite3 "$OUT/sqlite.db" 'SELECT count(*) FROM "data."')
  [ "$rows" = 10000 ] || { echo "sqlite3 imported $rows rows"; exit 1; }
  SQLITE_TIMES+=("$t")
done
SQLITE_MS=$(printf '%s\n' "${SQLITE_TIMES[@]}" | sort -g | sed -n 3p)

python3 - "$IMPORT_MS" "$SQLITE_MS" "$FILTER_MS" <<'PY'
import sys
ours, sqlite, filt = map(float, sys.argv[1:])
print(f"| what | median ms |\n|---|---|")
print(f"| BM_ImportContacts10k (read, decode, parse, map, insert) | {ours:.2f} |")
print(f"| sqlite3 .import of the same file | {sqlite:.2f} |")
print(f"| BM_FilterContacts10k (filter and the grid's column) | {filt:.3f} |")
print(f"\nimport / sqlite3 = {ours / sqlite:.2f} (goal <= 2); filter / import = {filt / ours:.3f} (goal < 0.1)")
PY
