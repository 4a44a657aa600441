#!/bin/sh
# The benchmarks in one command: Difforge against its floor and generic diff
# tools, a release through Dropshelf, lookups against libmaxminddb, and what
# ranvik update downloads for clients behind against the full release.
# Installs what it needs, builds into build/, measures and prints the tables.
set -e
cd "$(dirname "$0")/.."
EXTRA="xdelta3 bsdiff zstd xz-utils iso-codes time libmaxminddb-dev pkg-config nginx-light"
command -v npm >/dev/null 2>&1 || EXTRA="$EXTRA nodejs npm"
command -v python3 >/dev/null 2>&1 || EXTRA="$EXTRA python3"
tools/setup.sh bench $EXTRA
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ranvik Difforge Dropshelf lzma_floor apply_floor ranvik_micro_bench lookup_bench relayout >/dev/null
python3 bench/compare.py build
echo
exec python3 bench/update_bench.py build
