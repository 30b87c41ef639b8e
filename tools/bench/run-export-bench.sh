#!/usr/bin/env bash
# The list export benchmark: the first N sale lines to .xlsx, .xls and CSV on
# each engine, one process per export so that each peak resident size is the
# export's own. The databases must hold the sale lines already
# (zvpos-bench generate; see README.md).
#
#   tools/bench/run-export-bench.sh BENCH [--rows N] --sqlite FILE --pg "HOST PORT USER DATABASE"
set -euo pipefail
bench=$1; shift
rows=1000000
sqlite=""
pg=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift 2;;
    --sqlite) sqlite=$2; shift 2;;
    --pg) pg=$2; shift 2;;
    *) echo "usage: $0 BENCH [--rows N] [--sqlite FILE] [--pg \"HOST PORT USER DATABASE\"]" >&2; exit 2;;
  esac
done
out=$(mktemp -d /tmp/zvpos-export-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT
for fmt in xlsx xls csv; do
  if [ -n "$sqlite" ]; then
    "$bench" export --engine sqlite --file "$sqlite" --format "$fmt" --rows "$rows" --out "$out"
  fi
  if [ -n "$pg" ]; then
    set -- $pg
    "$bench" export --engine postgresql --host "$1" --port "$2" --user "$3" --database "$4" --format "$fmt" --rows "$rows" --out "$out"
  fi
done
