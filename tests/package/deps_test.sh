#!/bin/sh
# The one dependency script: the Makefile's demo and test targets and CI all call it, and on
# a machine that lacks packages it names the one command that installs them. Packages are
# made to look missing, since none can be taken away here.
set -eu
cd "$1"

make -n demo | grep -q "tools/deps.sh demo" || { echo "make demo does not check its packages"; exit 1; }
make -n test | grep -q "tools/deps.sh test" || { echo "make test does not check its packages"; exit 1; }
grep -q "tools/deps.sh test" .ci/run || { echo ".ci/run does not use tools/deps.sh"; exit 1; }

# Root would install; the missing path is the one a user without root sees.
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "skipped: running as root, and setpriv is not installed to drop that"
    exit 77
  fi
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  as_user=
fi
scratch=$(mktemp -d /tmp/depsXXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# A copy that the other user can read wherever the checkout is (a clone in a private
# directory, say); the script needs nothing beside itself.
cp tools/deps.sh "$scratch/deps.sh"
chmod 644 "$scratch/deps.sh"
cd "$scratch"

status=0
SETUPCNV_DEPS_ASSUME_MISSING="tmux mandoc" $as_user sh "$scratch/deps.sh" test \
  >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || { cat "$scratch/err"; echo "exit status $status, not 1"; exit 1; }
[ ! -s "$scratch/out" ] || { echo "output on stdout:"; cat "$scratch/out"; exit 1; }
grep -qx "  sudo apt-get install -y tmux mandoc" "$scratch/err" ||
  { cat "$scratch/err"; echo "no install command for exactly the missing packages"; exit 1; }

# The demo needs less than the tests: neither tmux nor mandoc is asked for, only make.
SETUPCNV_DEPS_ASSUME_MISSING="make tmux mandoc" $as_user sh "$scratch/deps.sh" demo \
  >"$scratch/out" 2>"$scratch/err" || true
grep -qx "  sudo apt-get install -y make" "$scratch/err" ||
  { cat "$scratch/err"; echo "the demo asked for more than it needs"; exit 1; }
# Its packages are the build tools and the ncurses headers, nothing that tests or benchmarks.
[ "$(sh "$scratch/deps.sh" --list demo)" = "cmake g++ make libncurses-dev" ] ||
  { sh "$scratch/deps.sh" --list demo; echo "the demo's packages are not its build's"; exit 1; }

# Here everything is installed: nothing to say.
$as_user sh "$scratch/deps.sh" test >"$scratch/out" 2>&1 || { cat "$scratch/out"; exit 1; }
[ ! -s "$scratch/out" ] || { cat "$scratch/out"; exit 1; }
