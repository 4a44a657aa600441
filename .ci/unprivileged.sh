#!/bin/bash
# The tests that need an unprivileged user: permissions stop no write of the
# superuser, so as root they skip. Builds them into a folder that every user
# can read and runs them as nobody, with a temporary folder of nobody's own;
# fails when any test still skips. Run as a user, the suite runs them anyway.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "unprivileged: not root, so the suite has run these tests already"
  exit 0
fi
TESTS=(fault_injection_test client_lookup_test dropshelf_test)

ROOT=$(mktemp -d /tmp/ranvik-unprivileged.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
chmod 755 "$ROOT"
cmake -S . -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build" -j "$(nproc)" --target "${TESTS[@]}" Difforge Dropshelf ranvik >/dev/null
mkdir "$ROOT/tmp"
chown nobody "$ROOT/tmp"

status=0
for test in "${TESTS[@]}"; do
  setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
    env TMPDIR="$ROOT/tmp" HOME="$ROOT/tmp" "$ROOT/build/tests/$test" | tee "$ROOT/$test.log" || status=1
  if grep -q '^\[  SKIPPED \]' "$ROOT/$test.log"; then
    echo "unprivileged: $test skipped tests as nobody" >&2
    status=1
  fi
done
exit "$status"
