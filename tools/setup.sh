#!/bin/sh
# Installs the Debian packages that the given tasks need, without their
# recommendations (with sudo when not root); only those that are missing.
# Every task that builds the programs also fetches the LZMA SDK's sources
# into build-deps/lzma-sdk/ (tools/lzma_sdk.sh), from where CMake takes them.
#   build    the programs (also what no argument asks for)
#   lzma-sdk the LZMA SDK's sources alone
#   test     the programs and their tests, the Python package's with pytest
#   bench    the programs and the benchmarks, whose LZMA floor is built
#            from lzma-dev's older SDK
#   fuzz     the fuzz targets: clang and its fuzzing runtime
#   package  making and checking the packages, manual pages and desktop entry,
#            and building the example client against the installed library
#   windows  the Windows cross build and its tests under Wine
# Any other argument is taken as the name of a Debian package.
set -e
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# xz-utils: the SDK's tarball is xz-compressed.
BUILD="cmake g++ make xz-utils libssl-dev libcurl4-openssl-dev"
# Installing the Python package offline with pip in a virtual environment, and its tests.
PYTHON_TEST="python3-venv python3-pip python3-setuptools python3-wheel python3-pytest"

lists_updated=""
update_lists() {
  [ -n "$lists_updated" ] && return 0
  $SUDO apt-get update -q
  lists_updated=yes
}

# Debian's default clang depends on clang-N, whose fuzzing runtime is
# libclang-rt-N-dev; N differs between Debian releases. Sets $runtime.
fuzzing_runtime() {
  depends=$(dpkg-query -W -f='${Depends}' clang 2>/dev/null || true)
  if [ -z "$depends" ]; then
    update_lists
    depends=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p')
  fi
  version=$(echo "$depends" | grep -o 'clang-[0-9][0-9]*' | head -n 1 | cut -d- -f2)
  if [ -z "$version" ]; then
    echo "setup: the package lists offer no clang" >&2
    return 1
  fi
  runtime="libclang-rt-$version-dev"
}

[ $# -eq 0 ] && set -- build
packages=""
sdk=""
for task in "$@"; do
  case $task in
    build|test|bench|fuzz|windows|lzma-sdk) sdk=yes ;;
  esac
  case $task in
    build) packages="$packages $BUILD" ;;
    lzma-sdk) packages="$packages xz-utils" ;;
    # rsync, rclone and npm (for the S3-compatible server s3rver): the push tests.
    test) packages="$packages $BUILD googletest libgtest-dev nginx-light openssl signify-openbsd strace dosfstools fusefat rsync rclone nodejs npm $PYTHON_TEST" ;;
    bench) packages="$packages $BUILD lzma-dev libbenchmark-dev" ;;
    fuzz)
      fuzzing_runtime
      packages="$packages $BUILD clang $runtime"
      ;;
    # gio plays the file manager that launches the desktop entry on Xvfb.
    package) packages="$packages dpkg-dev pkgconf desktop-file-utils man-db zenity libglib2.0-bin xvfb xdotool imagemagick" ;;
    # fonts-wqy-microhei: a Chinese font that has Latin letters too, for the
    # message box; nginx and openssl: the server and certificate of the HTTP tests.
    windows) packages="$packages $BUILD googletest g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev wine wine64 xvfb xdotool imagemagick locales fonts-wqy-microhei nginx-light openssl" ;;
    *) packages="$packages $task" ;;
  esac
done

missing=""
for package in $packages; do
  case " $missing " in *" $package "*) continue ;; esac
  # A Node.js that came with its own npm (as NodeSource's does) conflicts
  # with Debian's npm, and serves as well.
  case $package in nodejs | npm) command -v npm >/dev/null 2>&1 && continue ;; esac
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
  update_lists
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
[ -z "$sdk" ] || "$(dirname "$0")/lzma_sdk.sh"
