#!/bin/sh
# Fetches the LZMA SDK's C sources from Debian's source package 7zip and
# unpacks them into build-deps/lzma-sdk/, where the build looks for them;
# prints that folder. Does nothing when they are there already.
#
# apt runs with a private configuration under build-deps/apt/: source lists
# with the deb-src twins of the machine's own deb entries, and lists and
# caches of their own, so that the machine's apt set-up stays as it was. The
# tarballs are checked against the SHA-256 digests that the package's .dsc
# gives before anything is unpacked. Needs no root.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS=$ROOT/build-deps
SDK=$DEPS/lzma-sdk
PACKAGE=7zip
if [ -f "$SDK/C/LzmaEnc.c" ] && [ -f "$SDK/VERSION" ]; then
  echo "lzma-sdk: $PACKAGE $(cat "$SDK/VERSION") in $SDK"
  exit 0
fi

APT=$DEPS/apt
rm -rf "$APT"
mkdir -p "$APT/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/source"

# The deb-src twin of every deb entry, in one-line and in deb822 form.
eval "$(apt-config shell SOURCELIST Dir::Etc::sourcelist/f SOURCEPARTS Dir::Etc::sourceparts/d)"
for list in "$SOURCELIST" "$SOURCEPARTS"*.list; do
  [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list"
done >"$APT/sources.list"
for sources in "$SOURCEPARTS"*.sources; do
  [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" >"$APT/sources.list.d/$(basename "$sources")"
done

apt_private() {
  command=$1
  shift
  "$command" -q -o Dir::Etc::sourcelist="$APT/sources.list" -o Dir::Etc::sourceparts="$APT/sources.list.d" \
    -o Dir::State::lists="$APT/lists" -o Dir::Cache="$APT/cache" "$@"
}
apt_private apt-get update >/dev/null
(cd "$APT/source" && apt_private apt-get source --download-only "$PACKAGE" >/dev/null)

dsc=$(ls "$APT/source/${PACKAGE}_"*.dsc)
version=$(sed -n 's/^Version: //p' "$dsc")
# The .dsc's Checksums-Sha256 field: one "digest size name" line per file.
awk '/^Checksums-Sha256:/ { inside = 1; next } inside && /^ / { print $1 "  " $3; next } { inside = 0 }' "$dsc" \
  >"$APT/source/SHA256SUMS"
grep -q 'orig\.tar' "$APT/source/SHA256SUMS" || { echo "lzma-sdk: $dsc lists no orig tarball" >&2; exit 1; }
(cd "$APT/source" && sha256sum --check --strict SHA256SUMS)

# Only the SDK's C folder is unpacked; it appears whole or not at all.
unpacked=$DEPS/lzma-sdk.unpacking
rm -rf "$unpacked"
mkdir -p "$unpacked"
tar -xf "$(ls "$APT/source/${PACKAGE}_"*.orig.tar.*)" -C "$unpacked" --strip-components=1 --wildcards '*/C/*'
[ -f "$unpacked/C/LzmaEnc.c" ] || { echo "lzma-sdk: the tarball holds no C/LzmaEnc.c" >&2; exit 1; }
echo "$version" >"$unpacked/VERSION"
rm -rf "$SDK"
mv "$unpacked" "$SDK"
echo "lzma-sdk: $PACKAGE $version in $SDK"
