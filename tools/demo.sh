#!/bin/sh
# One whole example release, from a fresh clone: installs what is needed,
# builds into build/, makes a program folder build/demo/program with
# Dropshelf and Difforge side by side, builds two example releases from
# examples/, drops the first and then the second onto Dropshelf, waits for
# the patch, shows what was published, checks it as the operator does before
# uploading it, and plays the client that applies it.
set -e
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"

RANVIK="$PWD/build/tools/ranvik/ranvik"
DEMO="$PWD/build/demo"
PROGRAM="$DEMO/program"
RELEASES="$DEMO/releases"
rm -rf "$DEMO"
mkdir -p "$PROGRAM" "$RELEASES"
cp build/publisher/Dropshelf build/generator/Difforge "$PROGRAM/"

step() { printf '\n== %s\n' "$*"; }

# Dropshelf answers with one message and ends with its result, 1 once shown.
# Without a display the message is a line on the terminal, not a dialog.
drop() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM/Dropshelf" "$1" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "demo: Dropshelf ended with $status" >&2
    exit 1
  fi
}

step "Two example releases from examples/"
"$RANVIK" build examples/release-2026-11.csv "$RELEASES/2026-11.dat" --date 2026-11-20
"$RANVIK" build examples/release-2026-12.csv "$RELEASES/2026-12.dat" --date 2026-12-20
"$RANVIK" info "$RELEASES/2026-12.dat"

step "Drop the first release onto Dropshelf"
drop "$RELEASES/2026-11.dat"

step "Drop the second release onto Dropshelf: it starts Difforge for the first"
drop "$RELEASES/2026-12.dat"
PATCH="$PROGRAM/web/20261220/20261120-20261220.dif"
waited=0
while [ ! -f "$PATCH" ]; do
  if [ "$waited" -ge 300 ]; then
    echo "demo: no patch after 30 seconds: $PATCH" >&2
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

step "ranvik web check: the web/ folder against the releases in dat/, before it is uploaded"
"$RANVIK" web check "$PROGRAM"

step "ranvik patch info $(basename "$PATCH")"
"$RANVIK" patch info "$PATCH"
"$RANVIK" patch dump "$PATCH"

step "The client: apply the patch to the first release"
"$RANVIK" patch apply "$RELEASES/2026-11.dat" "$PATCH" "$DEMO/client.dat"
ADDRESSES="1.0.1.7 1.0.2.9 1.0.20.1 1.0.200.1 8.8.8.8 202.96.100.1 255.255.255.255"
# shellcheck disable=SC2086
"$RANVIK" lookup "$DEMO/client.dat" $ADDRESSES > "$DEMO/client-lookups.txt"
# shellcheck disable=SC2086
"$RANVIK" lookup "$RELEASES/2026-12.dat" $ADDRESSES > "$DEMO/release-lookups.txt"
cat "$DEMO/client-lookups.txt"
"$RANVIK" dump "$DEMO/client.dat" > "$DEMO/client.csv"
"$RANVIK" dump "$RELEASES/2026-12.dat" > "$DEMO/release.csv"
if cmp -s "$DEMO/client-lookups.txt" "$DEMO/release-lookups.txt" && cmp -s "$DEMO/client.csv" "$DEMO/release.csv"; then
  echo "The lookups, and every record, agree with the second release."
else
  echo "demo: the patched database differs from the second release" >&2
  exit 1
fi
"$RANVIK" patch verify "$RELEASES/2026-11.dat" "$RELEASES/2026-12.dat" "$PATCH"
