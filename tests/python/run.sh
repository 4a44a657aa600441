#!/bin/sh
# The Python package's tests, against the build folder given (build/ without
# one): the package is installed as a user installs it, offline, with pip
# into a fresh virtual environment that sees Debian's packages (setuptools,
# pytest), and pytest runs there with the build's library and programs.
#   tests/python/run.sh [BUILD]
set -e
cd "$(dirname "$0")/../.."
BUILD=$(cd "${1:-build}" && pwd)
WORK=$BUILD/python-tests
rm -rf "$WORK" && mkdir -p "$WORK"
# pip builds in the folder it installs from: a copy keeps the sources clean.
cp -r python "$WORK/source"
/usr/bin/python3 -m venv --system-site-packages "$WORK/venv"
"$WORK/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index "$WORK/source"

cd tests/python
status=0
RANVIK_BUILD_DIR=$BUILD RANVIK_CLIENT_LIBRARY=$BUILD/client/libranvik_client.so.1 \
  "$WORK/venv/bin/python" -m pytest -p no:cacheprovider --basetemp "$WORK/tmp" -q || status=$?
# pytest's 5 means that it collected no test: a failure here, not a pass.
if [ "$status" -eq 5 ]; then
  echo "python tests: pytest found no tests" >&2
  exit 1
fi
exit "$status"
