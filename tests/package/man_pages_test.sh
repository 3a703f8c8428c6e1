#!/bin/sh
# Every man page, as the build fills it in, lints clean with mandoc. The pages name each other
# with .Xr, which mandoc checks against a man path; a scratch one holds the three pages as an
# install would.
set -eu
source_dir=$1
man_dir=$2
if ! command -v mandoc >/dev/null 2>&1; then
  echo "skipped: mandoc is not installed (tools/deps.sh test installs it)"
  exit 77
fi
scratch=$(mktemp -d /tmp/manXXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/man1"
cp "$man_dir"/*.1 "$scratch/man1/"
if command -v makewhatis >/dev/null 2>&1; then makewhatis "$scratch"; fi
# mandoc keeps an ERRORS section for the pages of system calls and libraries; setupcnv(1) has
# one because its users look for its error numbers under that name.
MANPATH=$scratch mandoc -Tlint -W style "$man_dir"/*.1 2>&1 |
  grep -v "setupcnv.1:[0-9:]*: WARNING: unexpected section: Sh ERRORS for 2, 3, 4, 9 only" \
    >"$scratch/lint" || true
if [ -s "$scratch/lint" ]; then
  cat "$scratch/lint"
  exit 1
fi
for page in setupcnv rsdump setupchk; do
  [ -f "$source_dir/doc/$page.1" ] || { echo "no man page for $page"; exit 1; }
  grep -q '^\.Os setupcnv [0-9]' "$man_dir/$page.1" || { echo "$page.1 has no version"; exit 1; }
done
# setupcnv's arguments are the main program's, and its page has to say so.
grep -q "takes no options" "$source_dir/doc/setupcnv.1"
