#!/bin/sh
# Builds everything and runs every test: the unit and end-to-end tests, the
# Python package's, those that need an unprivileged user, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the threads test
# under ThreadSanitizer, the fuzz targets, the install and the Debian
# package, and the Windows build under Wine.
set -e
cd "$(dirname "$0")/.."
tools/setup.sh test bench fuzz package
JOBS=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

# The Python package, installed with pip, against the same build.
tests/python/run.sh build

# The read-only folder tests, which skip as root, as the user nobody.
.ci/unprivileged.sh

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRANVIK_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-asan -j "$JOBS"
# Reports go to files, so that those of the generators that Dropshelf starts
# detached (with no standard error to write to) are seen as well.
SANITIZER_LOGS=$PWD/build-asan/sanitizer-logs
rm -rf "$SANITIZER_LOGS" && mkdir -p "$SANITIZER_LOGS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$SANITIZER_LOGS/asan \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$SANITIZER_LOGS/ubsan LSAN_OPTIONS=print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" || status=$?
if ls "$SANITIZER_LOGS" | grep -q .; then
  cat "$SANITIZER_LOGS"/* >&2
  echo "sanitizer reports above" >&2
  exit 1
fi
[ "${status:-0}" -eq 0 ] || exit "$status"

# One client handle shared by threads, under ThreadSanitizer: only that test.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DRANVIK_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread
cmake --build build-tsan -j "$JOBS" --target client_threads_test
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/client_threads_test

# The fuzz targets, each for a bounded time.
tests/fuzz/run.sh 30

# The programs as installed and packaged.
.ci/install.sh

# The Windows programs, cross-built and tested under Wine, and their zip.
.ci/windows.sh
