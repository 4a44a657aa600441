#!/bin/bash
# The programs as users get them, built by the README's Linux build-only
# command into build-release:
#   1. the demo: an install into a staging prefix, the operator's program
#      folder copied from it, and a release and lookups run with the
#      installed files only;
#   2. the installed manual pages render without warnings, the desktop entry
#      is valid and, launched as a file manager does for a dropped file on a
#      virtual display, releases the file and shows the message as a dialog,
#      and the manual page and the bash completion know every command that
#      ranvik lists;
#   3. the Debian package: made with CPack, installed with dpkg -i, ranvik
#      --version and a release run from the installed paths, then removed,
#      leaving none of its files behind.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
tools/setup.sh package
. .ci/desktop.sh
trap stop_virtual_display EXIT
sh -ex -c "$(.ci/readme_command.sh linux-build)"

passed=0
failed=0
check() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "install: FAILED: $*"; fi
}

# ---- A staging prefix -----------------------------------------------------

STAGE=$ROOT/build-release/demo/installed
check tools/demo.sh

# ---- What the installation holds ------------------------------------------

pages_render_without_warnings() {
  local page warnings ok=0
  for page in "$STAGE"/share/man/man1/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "install: $(basename "$page"): $warnings"
      ok=1
    fi
  done
  return "$ok"
}
check pages_render_without_warnings

check desktop-file-validate "$STAGE/share/applications/ranvik-dropshelf.desktop"

# The operator's program folder and desktop entry, made as the README says,
# with the file manager's drop played by gio. The picture of the dialog is
# saved as build-release/desktop/dialog.png.
desktop_entry_releases_a_dropped_file() {
  local work=$ROOT/build-release/desktop
  rm -rf "$work" && mkdir -p "$work"
  cp -r "$STAGE/lib/ranvik" "$work/program"
  sed "s|$STAGE/lib/ranvik/|$work/program/|" "$STAGE/share/applications/ranvik-dropshelf.desktop" \
    >"$work/ranvik-dropshelf.desktop"
  start_virtual_display "$work"
  # Output to a file, not a terminal: as from a file manager.
  gio launch "$work/ranvik-dropshelf.desktop" "$ROOT/build-release/demo/releases/2026-11.dat" >"$work/launch.log" 2>&1
  local shown=
  if await 300 box_window; then
    shown=yes
    sleep 0.5  # let the dialog draw its text before the picture is taken
    import -window root "$work/dialog.png"
    press_ok
    await 300 no_box_window
  else
    echo "install: no dialog titled 提示 appeared"
    cat "$work/launch.log"
  fi
  stop_virtual_display
  [ -n "$shown" ] && grep -q '^20261120' "$work/program/versions.ini" && [ -f "$work/program/dat/20261120.dat" ]
}
check desktop_entry_releases_a_dropped_file

# The commands in ranvik's own list ("build", "patch apply", ...).
listed_commands() {
  "$STAGE/bin/ranvik" --help | grep '^  [a-z]' | awk '{ print ($1 == "patch") ? $1 " " $2 : $1 }'
}

# What bash offers after the words given.
completions() {
  bash -c 'source "$1"; shift; COMP_WORDS=(ranvik "$@" ""); COMP_CWORD=$(($# + 1)); _ranvik; printf "%s\n" "${COMPREPLY[@]}"' \
    completion "$STAGE/share/bash-completion/completions/ranvik" "$@"
}

every_command_is_documented() {
  local command ok=0 commands
  commands=$(listed_commands)
  [ -n "$commands" ] || { echo "install: ranvik --help lists no command"; return 1; }
  while read -r command; do
    # shellcheck disable=SC2086
    set -- $command
    if ! grep -q "^\.B $command\( \|$\)" "$STAGE/share/man/man1/ranvik.1"; then
      echo "install: ranvik.1 does not describe \"$command\""
      ok=1
    fi
    # Not through a pipe into grep -q, whose early end would fail the pipe.
    if ! grep -qx -- "${!#}" <<<"$(completions "${@:1:$#-1}")"; then
      echo "install: the completion does not offer \"$command\""
      ok=1
    fi
  done <<<"$commands"
  return "$ok"
}
check every_command_is_documented

# ---- The Debian package ---------------------------------------------------

WORK=$ROOT/build-release/package
PACKAGE=ranvik
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

remove_package() {
  if dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q "install ok installed"; then
    $SUDO dpkg -r "$PACKAGE" >/dev/null
  fi
}

package_installs_runs_and_goes() {
  rm -rf "$WORK" && mkdir -p "$WORK"
  rm -f build-release/"$PACKAGE"_*.deb
  (cd build-release && cpack -G DEB >/dev/null)
  local deb
  deb=$(ls build-release/"$PACKAGE"_*.deb)
  dpkg-deb --info "$deb" | grep -E '^ (Depends|Recommends):'
  # What the package brings that was not there before it.
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | while read -r path; do
    [ -z "$path" ] || [ -e "$path" ] || echo "$path"
  done >"$WORK/new-paths"
  $SUDO dpkg -i "$deb" >/dev/null

  local version
  version=$(/usr/bin/ranvik --version)
  echo "install: /usr/bin/ranvik --version: $version"
  [ "$version" = "ranvik $(sed -n 's/^project(Ranvik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)" ] || return 1
  # The operator's program folder, copied from the installed one.
  cp -r /usr/lib/ranvik "$WORK/program"
  tools/example_release.sh /usr/bin/ranvik "$WORK/program" "$WORK" >"$WORK/release.log" || {
    cat "$WORK/release.log"
    return 1
  }

  $SUDO dpkg -r "$PACKAGE" >/dev/null
  local left
  left=$(while read -r path; do [ ! -e "$path" ] || echo "$path"; done <"$WORK/new-paths")
  if [ -n "$left" ]; then
    echo "install: left after removal: $left"
    return 1
  fi
}
remove_package
trap 'stop_virtual_display; remove_package' EXIT
check package_installs_runs_and_goes

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
