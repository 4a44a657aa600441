#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time.
#   tests/fuzz/run.sh            about 60 s per target (CI runs 30 s each)
#   tests/fuzz/run.sh 3600       one hour per target
# Any crash, leak or sanitizer report ends the run with a failure.
set -e
cd "$(dirname "$0")/../.."
SECONDS_PER_TARGET=${1:-60}
SANITIZE="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DRANVIK_BUILD_FUZZ=ON -DRANVIK_BUILD_TESTS=OFF -DRANVIK_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" > /dev/null
cmake --build build-fuzz -j "$(nproc)"

SEEDS=build-fuzz/seeds
rm -rf "$SEEDS" && mkdir -p "$SEEDS"
build-fuzz/tests/fuzz/make_seed_corpus "$SEEDS"
ARTIFACTS=build-fuzz/artifacts
rm -rf "$ARTIFACTS" && mkdir -p "$ARTIFACTS"
for target in build-fuzz/tests/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  log=build-fuzz/$name.log
  mkdir -p "$corpus"
  echo "== $name for $SECONDS_PER_TARGET s"
  status=0
  UBSAN_OPTIONS=halt_on_error=1 "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name-" "$corpus" "$SEEDS" > "$log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$log" >&2
    echo "fuzz target $name failed (status $status); the input is in $ARTIFACTS" >&2
    exit 1
  fi
done
