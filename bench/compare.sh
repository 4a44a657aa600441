#!/bin/sh
# Benchmark of Difforge against generic diff tools, and of what ranvik update
# downloads for clients behind against the full release, in one command:
# installs what it needs, builds into build/, measures and prints two tables.
set -e
cd "$(dirname "$0")/.."
EXTRA="xdelta3 bsdiff zstd xz-utils iso-codes time nginx-light"
command -v npm >/dev/null 2>&1 || EXTRA="$EXTRA npm"
command -v python3 >/dev/null 2>&1 || EXTRA="$EXTRA python3"
tools/setup.sh bench $EXTRA
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ranvik Difforge Dropshelf lzma_floor ranvik_micro_bench >/dev/null
python3 bench/compare.py build
echo
exec python3 bench/update_bench.py build
