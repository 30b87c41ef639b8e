#!/usr/bin/env bash
# Builds zvpos (release) and starts it on its embedded default database.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

# Share compiled objects between checkouts in different folders.
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$(pwd)"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-release zvpos zvpos-dbtool
exec ./build-release/src/zvpos "$@"
