#!/bin/bash
# The Windows programs: cross-builds them with MinGW-w64 into build-win by the
# README's build-only command, then, in a fresh Wine prefix under the Chinese
# locale (ANSI code page 936) and a virtual X display:
#   1. runs the unit and end-to-end tests under Wine through ctest;
#   2. shows Dropshelf.exe's real message box, finds it by its title, saves a
#      screenshot (build-win/artifacts/messagebox.png), closes it with Enter
#      and checks the exit status 1;
#   3. shows that box again under the prefix's locale and under locales of
#      other ANSI code pages (1252, 932), reads its text back from the window
#      with read_message_box.exe, and checks the code page, that the text is
#      the drop prompt, and the exit status 1;
#   4. checks that Difforge.exe makes the same patch, byte for byte, as the
#      Linux build from the same two databases;
#   5. makes the zip for operators, unpacks it, and runs a release with the
#      unpacked programs: their --version, two drops onto Dropshelf.exe, and
#      the patch, the same as on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc)
BUILD=$ROOT/build-win
ARTIFACTS=$BUILD/artifacts

# ---- What the machine needs ----------------------------------------------

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
tools/setup.sh windows

# The prefix's locale, and the locales that the message box is read under,
# each with the ANSI code page that Wine gives it: besides 936, a single-byte
# code page and another double-byte one, under both of which GBK bytes shown
# as they are would read wrong.
PREFIX_LOCALE=zh_CN.UTF-8
BOX_LOCALES=("$PREFIX_LOCALE 936" "C.UTF-8 1252" "ja_JP.UTF-8 932")

locales_generated=
for box_locale in "${BOX_LOCALES[@]}"; do
  language=${box_locale%%.UTF-8 *}
  if ! locale -a | grep -qi "^$language\.utf-\?8$"; then
    $SUDO sed -i "s/^# *\($language\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$language\.UTF-8 UTF-8" /etc/locale.gen || echo "$language.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    locales_generated=yes
  fi
done
if [ -n "$locales_generated" ]; then $SUDO locale-gen; fi

# ---- A fresh Wine prefix and a virtual display ----------------------------

export LANG=$PREFIX_LOCALE LC_ALL=$PREFIX_LOCALE
export WINEPREFIX=$BUILD/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX" "$ARTIFACTS"
mkdir -p "$WINEPREFIX" "$ARTIFACTS"

. .ci/desktop.sh
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_virtual_display
}
trap cleanup EXIT
start_virtual_display "$ARTIFACTS"

# A persistent server, and Wine's own services started here with their output
# in a file: started later from a test, they would hold its output pipe open.
wineserver -p
wineboot -i </dev/null >"$ARTIFACTS/wineboot.log" 2>&1
echo "windows: Wine prefix ready, ANSI code page of $LANG"

# ---- Cross build and the tests under Wine ---------------------------------

# The build runs each test program under Wine to list its tests, and Wine
# under full load now and then fails a program's start: a build that fails
# is run once more, which redoes only what failed.
build_command=$(.ci/readme_command.sh windows-build)
sh -ex -c "$build_command" || sh -ex -c "$build_command"
# Wine under the load of every test at once now and then fails a process
# start or shows a file late; a test that fails twice is a failure.
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --repeat until-pass:2

passed=0
failed=0
check() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "windows: FAILED: $*"; fi
}

# ---- The real message box -------------------------------------------------

has_ended() { ! kill -0 "$1" 2>/dev/null; }

# Runs the Dropshelf.exe $2 under Wine with the further arguments, waits for
# its message box, saves a picture of the screen to $1 (unless empty), closes
# the box with Enter, and checks that the program then ended with status 1.
confirm_message_box() {
  local screenshot=$1 program=$2
  shift 2
  wine "$program" "$@" </dev/null >>"$ARTIFACTS/dropshelf.log" 2>&1 &
  local pid=$!
  window=
  if await 300 box_window; then
    if [ -n "$screenshot" ]; then
      sleep 0.5  # let the box draw its text before the picture is taken
      import -window root "$screenshot"
    fi
    press_ok
  else
    echo "windows: no window titled 提示 appeared"
  fi
  await 300 has_ended "$pid" || kill "$pid"
  local status=0
  wait "$pid" || status=$?
  echo "windows: $program ended with status $status"
  [ -n "$window" ] && [ "$status" -eq 1 ]
}

message_box_closes_with_ok() {
  confirm_message_box "$ARTIFACTS/messagebox.png" "$BUILD/publisher/Dropshelf.exe" && [ -s "$ARTIFACTS/messagebox.png" ]
}
check message_box_closes_with_ok

# ---- The message box's text under other code pages -----------------------

DROP_PROMPT=请把Ranvik数据库文件拖动到本程序上。

# Runs Dropshelf.exe with no argument under the locale $1 and, beside it,
# read_message_box.exe, which prints the ANSI code page and the box's text and
# closes the box; checks that the code page is $2, the text the drop prompt,
# and that Dropshelf.exe then ended with status 1.
message_box_reads_right() {
  local locale=$1 code_page=$2
  LANG=$locale LC_ALL=$locale wine "$BUILD/publisher/Dropshelf.exe" </dev/null >>"$ARTIFACTS/dropshelf.log" 2>&1 &
  local pid=$!
  local reading
  reading=$(LANG=$locale LC_ALL=$locale wine "$BUILD/tests/read_message_box.exe" 30 </dev/null | tr -d '\r') || true
  await 300 has_ended "$pid" || kill "$pid"
  local status=0
  wait "$pid" || status=$?
  local shown_code_page=${reading%%$'\t'*} shown_text=${reading#*$'\t'}
  echo "windows: Dropshelf.exe under $locale: code page ${shown_code_page:-none}, text \"$shown_text\", status $status"
  [ "$shown_code_page" = "$code_page" ] && [ "$shown_text" = "$DROP_PROMPT" ] && [ "$status" -eq 1 ]
}
for box_locale in "${BOX_LOCALES[@]}"; do
  check message_box_reads_right "${box_locale% *}" "${box_locale#* }"
done

# ---- The same patch as on Linux -------------------------------------------

# A release as CSV rows: ranges of 2^20 addresses with Chinese texts; `shift`
# changes the texts of every shift-th row.
release_csv() {
  awk -v shift="$1" 'BEGIN {
    split("北京,上海,广州,Local,美国", countries, ",")
    split("电信,联通,,本地网络", areas, ",")
    for (i = 0; i < 4000; i++) {
      c = i % 5 + 1; a = int(i / 5) % 4 + 1
      if (shift > 0 && i % shift == 0) { c = c % 5 + 1; a = a % 4 + 1 }
      printf "%d.%d.%d.0,%d.%d.%d.255,%s,%s\n", int(i / 16), (i % 16) * 16, 0, int(i / 16), (i % 16) * 16 + 15, 255, countries[c], areas[a]
    }
  }'
}

same_patch_as_linux() {
  local linux=$ROOT/build-win/linux work=$ARTIFACTS/patch
  cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DRANVIK_BUILD_TESTS=OFF -DRANVIK_BUILD_BENCH=OFF >/dev/null
  cmake --build "$linux" -j "$JOBS" --target Difforge ranvik >/dev/null
  rm -rf "$work" && mkdir -p "$work/linux" "$work/windows"
  release_csv 0 >"$work/older.csv"
  release_csv 7 >"$work/newer.csv"
  "$linux/tools/ranvik/ranvik" build "$work/older.csv" "$work/older.dat" --date 2026-11-20 --fill-gaps IANA
  "$linux/tools/ranvik/ranvik" build "$work/newer.csv" "$work/newer.dat" --date 2026-12-20 --fill-gaps IANA
  (cd "$work/linux" && "$linux/generator/Difforge" ../newer.dat ../older.dat)
  (cd "$work/windows" && wine "$BUILD/generator/Difforge.exe" ../newer.dat ../older.dat </dev/null)
  local name=20261120-20261220.dif
  ls -l "$work/linux/$name" "$work/windows/$name"
  cmp "$work/linux/$name" "$work/windows/$name"
}
check same_patch_as_linux

# ---- The zip for operators ------------------------------------------------

# The programs that the zip holds, side by side with README.txt.
zipped_programs() {
  echo Difforge Dropshelf
  if [ -f "$BUILD/tools/ranvik/ranvik.exe" ]; then echo ranvik; fi
}

# Each program names the version of the Linux build.
names_the_version() {
  local folder=$1 version
  version=$("$ROOT/build-win/linux/generator/Difforge" --version | cut -d' ' -f2)
  for name in $(zipped_programs); do
    local shown
    shown=$(wine "$folder/$name.exe" --version </dev/null | tr -d '\r')
    echo "windows: $name.exe --version: $shown"
    [ "$shown" = "$name $version" ] || return 1
  done
}

unpacked_zip_makes_a_release() {
  local work=$ARTIFACTS/zip patches=$ARTIFACTS/patch
  rm -rf "$work" && mkdir -p "$work"
  rm -f "$BUILD"/ranvik-*-windows-x64.zip
  (cd "$BUILD" && cpack -G ZIP >/dev/null)
  local zip
  zip=$(ls "$BUILD"/ranvik-*-windows-x64.zip)
  (cd "$work" && cmake -E tar xf "$zip")
  local folder=$work/$(basename "$zip" .zip)
  local expected
  expected=$( (for name in $(zipped_programs); do echo "$name.exe"; done; echo README.txt) | sort)
  ls -l "$folder"
  [ "$(ls "$folder" | sort)" = "$expected" ] || { echo "windows: the zip holds other files"; return 1; }
  names_the_version "$folder" || return 1

  # The operator's first two releases, the second making the patch.
  confirm_message_box "" "$folder/Dropshelf.exe" "$patches/older.dat" || return 1
  confirm_message_box "" "$folder/Dropshelf.exe" "$patches/newer.dat" || return 1
  local patch=$folder/web/20261220/20261120-20261220.dif
  await 1200 test -f "$patch" || { echo "windows: no patch $patch"; return 1; }
  cmp "$patches/linux/20261120-20261220.dif" "$patch"
}
check unpacked_zip_makes_a_release

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
