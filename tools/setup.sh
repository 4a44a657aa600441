#!/bin/sh
# Installs the Debian packages that building and testing need, and those
# given as arguments (sudo when not root), without their recommendations.
set -e
PACKAGES="cmake g++ make googletest libgtest-dev libbenchmark-dev lzma-dev clang libclang-rt-14-dev strace $*"
missing=""
for package in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
