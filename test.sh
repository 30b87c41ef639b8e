#!/usr/bin/env bash
# Builds zvpos and runs every test: the database tests once on the embedded
# SQLite engine and once on a throw-away PostgreSQL 15 server.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh

# Share compiled objects between checkouts in different folders.
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$(pwd)"

build=${ZV_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"

pgdir=$(mktemp -d /tmp/zvpos-pg.XXXXXX)
cleanup() { "$root/scripts/pg-test-server.sh" stop "$pgdir"; }
trap cleanup EXIT INT TERM
eval "$("$root/scripts/pg-test-server.sh" start "$pgdir")"
echo "PostgreSQL test server on port $ZV_PG_PORT"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"${ZV_TEST_JOBS:-2}" "$@"
