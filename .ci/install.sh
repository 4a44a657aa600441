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
#   3. the client library in the staging prefix: the shared one versioned,
#      the static one whole, and the example client compiled against them
#      through pkg-config and through find_package, and the Python example
#      run with the installed Python package;
#   4. the Debian package: made with CPack, installed with dpkg -i, its
#      Depends naming every library that its files link, ranvik --version, the
#      installed Dropshelf refusing to write into its own folder, a
#      release run from the installed paths and the installed Python package
#      looking up as ranvik does, then removed, leaving none of its files
#      behind.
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
VERSION=$(sed -n 's/^project(Ranvik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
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

# ---- The client library ---------------------------------------------------

EXAMPLE=$ROOT/build-release/example-client
rm -rf "$EXAMPLE" && mkdir -p "$EXAMPLE"
export PKG_CONFIG_PATH=$STAGE/lib/pkgconfig

shared_library_is_versioned() {
  readelf -d "$STAGE/lib/libranvik_client.so" | grep -q "SONAME.*\[libranvik_client\.so\.${VERSION%%.*}\]"
}

# The static library holds every part of ours that it needs: linked whole, it
# leaves nothing undefined but what its .pc file says to link with it.
static_library_is_whole() {
  local pc=$PKG_CONFIG_PATH/ranvik-client.pc requires private
  requires=$(sed -n 's/^Requires.private: //p' "$pc" | tr -d ,)
  private=$(sed -n 's/^Libs.private: //p' "$pc")
  # shellcheck disable=SC2046,SC2086
  cc -shared -o "$EXAMPLE/whole.so" -Wl,--whole-archive "$STAGE/lib/libranvik_client.a" -Wl,--no-whole-archive \
    -Wl,--no-undefined $(pkg-config --libs $requires) $private
}

# The example client, built against the installed library as a client
# developer does: once through pkg-config (shared), once through find_package
# (shared and static), and run.

example_builds_through_pkg_config() {
  pkg-config --validate ranvik-client || return 1
  [ "$(pkg-config --modversion ranvik-client)" = "$VERSION" ] || return 1
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$EXAMPLE/pkg-config" examples/client/update_and_lookup.c \
    $(pkg-config --cflags --libs ranvik-client)
}

example_builds_through_find_package() {
  local static
  for static in OFF ON; do
    cmake -S examples/client -B "$EXAMPLE/cmake-$static" -DCMAKE_PREFIX_PATH="$STAGE" \
      -DUPDATE_AND_LOOKUP_STATIC=$static -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null || return 1
    cmake --build "$EXAMPLE/cmake-$static" --target update_and_lookup >/dev/null || return 1
  done
}

# Serves the demo's web/ folder with nginx on a free loopback port; sets
# BASE_URL and NGINX_PID.
serve_web_folder() {
  local attempt port
  for attempt in 1 2 3 4 5; do
    port=$((20000 + (RANDOM % 20000)))
    cat >"$EXAMPLE/nginx.conf" <<CONF
$([ "$(id -u)" -ne 0 ] || echo "user $(id -un) $(id -gn);")
daemon off;
worker_processes 1;
pid $EXAMPLE/nginx.pid;
error_log $EXAMPLE/error.log;
events { worker_connections 16; }
http {
  access_log $EXAMPLE/access.log;
  client_body_temp_path $EXAMPLE/client_body;
  proxy_temp_path $EXAMPLE/proxy;
  fastcgi_temp_path $EXAMPLE/fastcgi;
  uwsgi_temp_path $EXAMPLE/uwsgi;
  scgi_temp_path $EXAMPLE/scgi;
  default_type application/octet-stream;
  server { listen 127.0.0.1:$port; root $ROOT/build-release/demo/program/web; }
}
CONF
    nginx -p "$EXAMPLE" -c "$EXAMPLE/nginx.conf" -e "$EXAMPLE/error.log" &
    NGINX_PID=$!
    BASE_URL=http://127.0.0.1:$port
    if await 100 serves "$port"; then return 0; fi
    kill "$NGINX_PID" 2>/dev/null
    wait "$NGINX_PID" 2>/dev/null || true
  done
  cat "$EXAMPLE/error.log"
  return 1
}
serves() { ! kill -0 "$NGINX_PID" 2>/dev/null && return 1; (: <"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Runs the example client $1 on the database $2 against the served web/
# folder: $2 must then be the newest release, and 8.8.8.8 looked up in it.
updates_to_newest() {
  local status=0
  "$1" "$2" "$BASE_URL" 8.8.8.8 >"$2.log" || status=$?
  cat "$2.log"
  [ "$status" -eq 0 ] && cmp "$2" "$ROOT/build-release/demo/program/dat/20261220.dat" &&
    grep -q $'^8\\.8\\.8\\.8\t' "$2.log"
}

# The Python example with the Python package and the shared library of the
# staging prefix.
python_example() {
  PYTHONPATH=$STAGE/lib/python3/dist-packages LD_LIBRARY_PATH=$STAGE/lib /usr/bin/python3 \
    examples/python/update_and_lookup.py "$@"
}

# A client at the first release, through pkg-config (shared), a client with
# no database, through find_package (static), and one at the first release
# in Python.
example_updates_and_looks_up() {
  local ok=0
  serve_web_folder || return 1
  cp "$ROOT/build-release/demo/releases/2026-11.dat" "$EXAMPLE/first.dat"
  cp "$ROOT/build-release/demo/releases/2026-11.dat" "$EXAMPLE/python.dat"
  LD_LIBRARY_PATH=$STAGE/lib updates_to_newest "$EXAMPLE/pkg-config" "$EXAMPLE/first.dat" || ok=1
  updates_to_newest "$EXAMPLE/cmake-ON/update_and_lookup" "$EXAMPLE/none.dat" || ok=1
  updates_to_newest python_example "$EXAMPLE/python.dat" || ok=1
  kill "$NGINX_PID"
  wait "$NGINX_PID" 2>/dev/null || true
  return "$ok"
}

check shared_library_is_versioned
check static_library_is_whole
check example_builds_through_pkg_config
check example_builds_through_find_package
check example_updates_and_looks_up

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

# Every library that an installed program or library of the package links
# belongs to a package that its Depends names (libcurl4 and libssl3 once the
# client library downloads and checks SHA-256).
depends_name_what_it_links() {
  local depends file library owner ok=0
  depends=$(tr ',|' '\n\n' <<<"$1" | awk '{ print $1 }')
  for file in $(dpkg -L "$PACKAGE"); do
    [ -f "$file" ] && [ ! -L "$file" ] && readelf -d "$file" >/dev/null 2>&1 || continue
    for library in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      # ldd shows "NAME => PATH", or only the path for the dynamic loader.
      library=$(ldd "$file" | awk -v name="$library" '$1 == name { print $3 }
        $2 != "=>" && $1 ~ /^\// { count = split($1, parts, "/"); if (parts[count] == name) print $1 }')
      owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")") || {
        echo "install: no package holds \"$library\", which $file links"
        ok=1
        continue
      }
      owner=${owner%%:*}
      if ! grep -qxF "$owner" <<<"$depends"; then
        echo "install: $file links $library of $owner, which Depends does not name"
        ok=1
      fi
    done
  done
  return "$ok"
}

# The package's Python module, imported by Debian's python3 from where the
# package put it (-I: no other paths), gives for a few addresses of the
# database $1 what ranvik lookup gives.
installed_python_looks_up_as_ranvik_does() {
  local addresses="1.0.1.7 8.8.8.8 202.96.100.1" script
  script='import ranvik, sys
print(ranvik.__file__)
with ranvik.Database(sys.argv[1]) as db:
    for address in sys.argv[2:]:
        record = db.lookup(address)
        print(f"{address}\t{record.start}-{record.end}\t{record.country}\t{record.area}")'
  # shellcheck disable=SC2086
  $SUDO env LC_ALL=C.UTF-8 /usr/bin/python3 -I -c "$script" "$1" $addresses >"$WORK/python-lookups.txt" || return 1
  # shellcheck disable=SC2086
  { echo /usr/lib/python3/dist-packages/ranvik/__init__.py; LC_ALL=C.UTF-8 /usr/bin/ranvik lookup "$1" $addresses; } |
    diff - "$WORK/python-lookups.txt"
}

package_installs_runs_and_goes() {
  rm -rf "$WORK" && mkdir -p "$WORK"
  rm -f build-release/"$PACKAGE"_*.deb
  (cd build-release && cpack -G DEB >/dev/null)
  local deb
  deb=$(ls build-release/"$PACKAGE"_*.deb)
  dpkg-deb --info "$deb" | grep -E '^ (Depends|Recommends):'
  local depends
  depends=$(dpkg-deb --field "$deb" Depends)
  # What the package brings that was not there before it.
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | while read -r path; do
    [ -z "$path" ] || [ -e "$path" ] || echo "$path"
  done >"$WORK/new-paths"
  $SUDO dpkg -i "$deb" >/dev/null
  depends_name_what_it_links "$depends" || return 1

  local version
  version=$(/usr/bin/ranvik --version)
  echo "install: /usr/bin/ranvik --version: $version"
  [ "$version" = "ranvik $VERSION" ] || return 1
  # The operator's program folder, copied from the installed one.
  cp -r /usr/lib/ranvik "$WORK/program"
  tools/example_release.sh /usr/bin/ranvik "$WORK/program" "$WORK" >"$WORK/release.log" || {
    cat "$WORK/release.log"
    return 1
  }

  installed_python_looks_up_as_ranvik_does "$WORK/releases/2026-12.dat" || return 1

  # The installed Dropshelf, as the packaged desktop entry runs it, writes
  # nothing into the package's folder, also as root: its notice names ranvik init.
  local notice
  notice=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/lib/ranvik/Dropshelf "$WORK/releases/2026-12.dat" 2>/dev/null || true)
  echo "install: the installed Dropshelf: $notice"
  grep -q 'ranvik init FOLDER' <<<"$notice" || return 1
  [ "$(ls /usr/lib/ranvik | tr '\n' ' ')" = "Difforge Dropshelf " ] || { echo "install: /usr/lib/ranvik was written"; return 1; }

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
