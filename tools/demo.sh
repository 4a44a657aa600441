#!/bin/sh
# One whole example release, from a fresh clone: installs what is needed,
# builds into build-release/, installs into build-release/demo/installed,
# makes the operator's program folder build-release/demo/program from the
# installed one, and plays the release there with the installed programs
# (tools/example_release.sh).
set -e
cd "$(dirname "$0")/.."
tools/setup.sh build nginx-light
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DRANVIK_BUILD_TESTS=OFF -DRANVIK_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)"

DEMO="$PWD/build-release/demo"
rm -rf "$DEMO"
cmake --install build-release --prefix "$DEMO/installed" >/dev/null
cp -r "$DEMO/installed/lib/ranvik" "$DEMO/program"
exec tools/example_release.sh "$DEMO/installed/bin/ranvik" "$DEMO/program" "$DEMO"
