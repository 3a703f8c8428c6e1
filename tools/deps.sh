#!/bin/sh
# The Debian packages each make target needs, in one place: `make demo`, `make build`,
# `make test`, `make package` and .ci/run all come through here.
#
#   tools/deps.sh demo|build|test|package    install what is missing (as root), or name the command
#   tools/deps.sh --list demo|build|test|package    print the packages, one line
#
# Exit status 0 when everything is there (or has just been installed), 1 when packages are
# missing and this is not root, 64 for bad usage. Off Debian (no dpkg-query) it checks nothing.
# SETUPCNV_DEPS_ASSUME_MISSING="pkg ..." treats those packages as missing, so the path a fresh
# machine takes can be tried on one that has them all.
set -eu

# The demo's build holds the program and the tools alone, made with make.
demo="cmake g++ make libncurses-dev"
# The default build holds the tests and the benchmarks too: Ninja, their libraries, and tmux,
# which the end-to-end tests are configured with.
build="$demo ninja-build libgtest-dev libbenchmark-dev tmux"
# dpkg-shlibdeps and file are what CPack's Debian generator calls.
package="$build dpkg-dev file"
# clang builds the fuzz targets; clang-tidy and clang-format check the sources; mandoc the
# man pages; lintian the package; strace shows the end-to-end tests what the run asks of the disk;
# locales holds the sources that the tests make an 8-bit locale from.
test="$package clang libclang-rt-14-dev clang-tidy clang-format mandoc lintian strace locales"

usage() {
  echo "usage: tools/deps.sh [--list] demo|build|test|package" >&2
  exit 64
}

list=no
if [ "${1:-}" = --list ]; then
  list=yes
  shift
fi
[ $# -eq 1 ] || usage
case "$1" in
  demo) wanted=$demo ;;
  build) wanted=$build ;;
  test) wanted=$test ;;
  package) wanted=$package ;;
  *) usage ;;
esac

if [ "$list" = yes ]; then
  echo $wanted
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "tools/deps.sh: not a Debian system; make sure these are installed: $wanted" >&2
  exit 0
fi

missing=
for p in $wanted; do
  case " ${SETUPCNV_DEPS_ASSUME_MISSING:-} " in
    *" $p "*) missing="$missing $p"; continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
missing=${missing# }
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "tools/deps.sh: installing $missing" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "tools/deps.sh: missing Debian packages; install them with:" >&2
  echo "  sudo apt-get install -y $missing" >&2
  exit 1
fi
