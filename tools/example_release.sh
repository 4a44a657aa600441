#!/bin/sh
# One whole example release with programs that exist already:
#   tools/example_release.sh RANVIK PROGRAM_FOLDER WORK
# builds two example releases from examples/ with the ranvik tool RANVIK into
# WORK/releases, drops the first and then the second onto the Dropshelf in
# PROGRAM_FOLDER (Difforge beside it), waits for the patch, shows what was
# published, and plays the client that applies it.
set -e
if [ $# -ne 3 ]; then
  echo "usage: tools/example_release.sh RANVIK PROGRAM_FOLDER WORK" >&2
  exit 2
fi
RANVIK=$1
PROGRAM=$2
WORK=$3
EXAMPLES=$(cd "$(dirname "$0")/../examples" && pwd)
RELEASES="$WORK/releases"
mkdir -p "$RELEASES"

step() { printf '\n== %s\n' "$*"; }

# Dropshelf answers with one message and ends with its result, 1 once shown.
# Without a display the message is a line on the terminal, not a dialog.
drop() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM/Dropshelf" "$1" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "example release: Dropshelf ended with $status" >&2
    exit 1
  fi
}

step "Two example releases from examples/"
"$RANVIK" build "$EXAMPLES"/release-2026-11.csv "$RELEASES/2026-11.dat" --date 2026-11-20
"$RANVIK" build "$EXAMPLES"/release-2026-12.csv "$RELEASES/2026-12.dat" --date 2026-12-20
"$RANVIK" info "$RELEASES/2026-12.dat"

step "Drop the first release onto Dropshelf"
drop "$RELEASES/2026-11.dat"

step "Drop the second release onto Dropshelf: it starts Difforge for the first"
drop "$RELEASES/2026-12.dat"
PATCH="$PROGRAM/web/20261220/20261120-20261220.dif"
waited=0
while [ ! -f "$PATCH" ]; do
  if [ "$waited" -ge 300 ]; then
    echo "example release: no patch after 30 seconds: $PATCH" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done

step "The program folder: archives, version list and the published web/ folder"
(cd "$PROGRAM" && find dat web versions.ini -type f | sort | while read -r file; do
  printf '%8d bytes  %s\n' "$(wc -c < "$file")" "$file"
done)
echo "web/versions.txt:"
cat "$PROGRAM/web/versions.txt"

step "ranvik patch info $(basename "$PATCH")"
"$RANVIK" patch info "$PATCH"
"$RANVIK" patch dump "$PATCH"

step "The client: apply the patch to the first release"
"$RANVIK" patch apply "$RELEASES/2026-11.dat" "$PATCH" "$WORK/client.dat"
ADDRESSES="1.0.1.7 1.0.2.9 1.0.20.1 1.0.200.1 8.8.8.8 202.96.100.1 255.255.255.255"
# shellcheck disable=SC2086
"$RANVIK" lookup "$WORK/client.dat" $ADDRESSES > "$WORK/client-lookups.txt"
# shellcheck disable=SC2086
"$RANVIK" lookup "$RELEASES/2026-12.dat" $ADDRESSES > "$WORK/release-lookups.txt"
cat "$WORK/client-lookups.txt"
"$RANVIK" dump "$WORK/client.dat" > "$WORK/client.csv"
"$RANVIK" dump "$RELEASES/2026-12.dat" > "$WORK/release.csv"
if cmp -s "$WORK/client-lookups.txt" "$WORK/release-lookups.txt" && cmp -s "$WORK/client.csv" "$WORK/release.csv"; then
  echo "The lookups, and every record, agree with the second release."
else
  echo "example release: the patched database differs from the second release" >&2
  exit 1
fi
"$RANVIK" patch verify "$RELEASES/2026-11.dat" "$RELEASES/2026-12.dat" "$PATCH"
