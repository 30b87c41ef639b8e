#!/usr/bin/env bash
# The goods look-up benchmark matrix: both engines, each size, the
# plain statement ("before") and the indexed look-up ("after"), in a
# temporary folder with its own throw-away PostgreSQL 15 server.
#
#   tools/bench/run-bench.sh [--sizes "100000 1000000"] [--samples 30] [--plain-samples 10]
#                            [--verify] [--shared-buffers 128MB] [--engines "sqlite postgresql"]
#
# --verify also compares every indexed result with the plain statement's
# (slow at a million goods: each plain statement reads the whole table).
# --shared-buffers sets PostgreSQL's buffer cache (the server's default is
# 128MB; the goods table alone is about 300MB at a million rows).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

sizes="100000 1000000"
samples=30
plain_samples=10
verify=""
shared_buffers=""
engines="sqlite postgresql"
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift 2;;
    --samples) samples=$2; shift 2;;
    --plain-samples) plain_samples=$2; shift 2;;
    --verify) verify="--verify"; shift;;
    --shared-buffers) shared_buffers=$2; shift 2;;
    --engines) engines=$2; shift 2;;
    *) echo "usage: $0 [--sizes \"N ...\"] [--samples N] [--plain-samples N] [--verify] [--shared-buffers SIZE] [--engines \"sqlite postgresql\"]" >&2; exit 2;;
  esac
done

build=${ZV_BUILD_DIR:-$root/build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" zvpos-bench >/dev/null
bench="$build/tools/zvpos-bench"

tmp=$(mktemp -d /tmp/zvpos-bench.XXXXXX)
chmod 755 "$tmp"
pgdir="$tmp/pg"
cleanup() {
  "$root/scripts/pg-test-server.sh" stop "$pgdir" || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

case " $engines " in
  *" postgresql "*)
    eval "$("$root/scripts/pg-test-server.sh" start "$pgdir")"
    if [ -n "$shared_buffers" ]; then
      psql -h "$ZV_PG_HOST" -p "$ZV_PG_PORT" -U "$ZV_PG_USER" -d postgres -qc "ALTER SYSTEM SET shared_buffers = '$shared_buffers'"
      as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
      as_pg /usr/lib/postgresql/15/bin/pg_ctl -D "$pgdir/data" -w restart >/dev/null
    fi
    echo "PostgreSQL $(psql -h "$ZV_PG_HOST" -p "$ZV_PG_PORT" -U "$ZV_PG_USER" -d postgres -Atc 'SHOW server_version') on port $ZV_PG_PORT, shared_buffers $(psql -h "$ZV_PG_HOST" -p "$ZV_PG_PORT" -U "$ZV_PG_USER" -d postgres -Atc 'SHOW shared_buffers')"
    ;;
esac
echo "machine: $(nproc) CPUs, $(free -g | awk '/Mem:/ {print $2}') GB RAM; SQLite $(sqlite3 --version 2>/dev/null | cut -d' ' -f1)"

report="$tmp/report.txt"
: >"$report"
for n in $sizes; do
  members=$((n / 10))
  for engine in $engines; do
    if [ "$engine" = sqlite ]; then
      conn=(--engine sqlite --file "$tmp/bench_$n.db")
    else
      conn=(--engine postgresql --host "$ZV_PG_HOST" --port "$ZV_PG_PORT" --user "$ZV_PG_USER" --database "bench_$n")
    fi
    echo
    echo "=== $engine, $n goods ==="
    "$bench" generate "${conn[@]}" --goods "$n" --members "$members" --days 30 | tee -a "$tmp/gen_${engine}_$n.txt"
    { echo; echo "--- $engine, $n goods: generation"; grep -E '^(goods|search index|members|sales|total)' "$tmp/gen_${engine}_$n.txt"; } >>"$report"
    "$bench" lookup "${conn[@]}" --samples "$plain_samples" --plain | tee "$tmp/plain.txt" | grep -v '^  '
    sed -n '/^look-up/,$p' "$tmp/plain.txt" | sed "1s/^/\n--- $engine, $n goods: plain statement, $plain_samples samples per case\n/" >>"$report"
    "$bench" lookup "${conn[@]}" --samples "$samples" $verify | tee "$tmp/indexed.txt" | grep -v '^  '
    sed -n '/^look-up/,$p' "$tmp/indexed.txt" | sed "1s/^/\n--- $engine, $n goods: indexed look-up, $samples samples per case\n/" >>"$report"
    if [ "$engine" = sqlite ]; then
      echo "database file: $(du -h "$tmp/bench_$n.db" | cut -f1)" | tee -a "$report"
    else
      psql -h "$ZV_PG_HOST" -p "$ZV_PG_PORT" -U "$ZV_PG_USER" -d "bench_$n" -Atc \
        "SELECT 'database ' || pg_size_pretty(pg_database_size(current_database())) || ', goods table ' || pg_size_pretty(pg_relation_size('\"商品档案\"')) || ', gram indexes ' || pg_size_pretty(pg_relation_size('zv_goods_search_name') + pg_relation_size('zv_goods_search_pinyin'))" | tee -a "$report"
      psql -h "$ZV_PG_HOST" -p "$ZV_PG_PORT" -U "$ZV_PG_USER" -d postgres -qc "DROP DATABASE \"bench_$n\""
    fi
    rm -f "$tmp/bench_$n.db" "$tmp/bench_$n.db-wal" "$tmp/bench_$n.db-shm"
  done
done

echo
echo "================ summary ================"
cat "$report"
