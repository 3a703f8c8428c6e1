#!/bin/sh
# Builds the Debian package of this build tree, unpacks it into a scratch root and uses the
# installed files from there as a user would: setupchk on the demo workspace, then a headless
# conversion of it that ends in the demo's stand-in main program. lintian checks the package
# first: no error and no warning.
set -eu
build=$1
with_setupchk=$2
for tool in cpack dpkg-deb dpkg-shlibdeps file setsid lintian; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (tools/deps.sh test installs it)"
    exit 77
  fi
done
fail() {
  echo "$*"
  exit 1
}

# A short name without a dot, so that the working directory passes the DOS name rules.
scratch=$(mktemp -d /tmp/pkXXXXXX)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in *libc6*) ;; *) fail "dpkg-shlibdeps gave no libc6" ;; esac
case "$depends" in *libtinfo*) ;; *) fail "dpkg-shlibdeps gave no libtinfo" ;; esac
[ "$(dpkg-deb -f "$deb" Suggests)" = dos2unix ] || fail "the package does not suggest dos2unix"
version=$(dpkg-deb -f "$deb" Version)
lintian --fail-on error,warning "$deb" >"$scratch/lintian.out" 2>&1 ||
  { cat "$scratch/lintian.out"; fail "lintian found errors or warnings"; }

root=$scratch/root
dpkg -x "$deb" "$root"
usr=$root/usr
doc=$usr/share/doc/setupcnv
for file in bin/setupcnv bin/rsdump share/man/man1/setupcnv.1.gz share/man/man1/rsdump.1.gz \
  share/doc/setupcnv/README.md share/doc/setupcnv/doc/errors.md share/doc/setupcnv/copyright \
  share/doc/setupcnv/changelog.gz \
  share/doc/setupcnv/examples/demo/SETUP.TXT share/doc/setupcnv/examples/demo/fwconfig.sys; do
  [ -f "$usr/$file" ] || fail "the package lacks /usr/$file"
done
# One version everywhere: the package's, the changelog's last entry, every man page's footer.
case "$(gzip -dc "$doc/changelog.gz")" in
  "setupcnv ($version) "*) ;;
  *) fail "the changelog's last entry is not $version" ;;
esac
for page in "$usr"/share/man/man1/*.1.gz; do
  gzip -dc "$page" | grep -qx "\.Os setupcnv $version" || fail "$page does not say version $version"
done
[ -x "$doc/examples/demo/flngwrks" ] || fail "the demo's stand-in main program is not executable"
[ -f "$usr/share/lintian/overrides/setupcnv" ] || fail "the package lacks its lintian overrides"
gzip -dc "$usr/share/man/man1/setupcnv.1.gz" | grep -q '^\.It Pa /usr/share/doc/setupcnv/README\.md$' ||
  fail "setupcnv(1) does not name the package's README"

# An install under another prefix: its pages name its own documentation, and lintian's
# overrides, which only a Debian package has a use for, stay out.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; }
[ ! -e "$prefix/share/lintian" ] || fail "an install under $prefix holds lintian's overrides"
[ -f "$prefix/share/doc/setupcnv/README.md" ] || fail "an install under $prefix lacks the README"
gzip -dc "$prefix/share/man/man1/setupcnv.1.gz" | grep -q "^\.It Pa $prefix/share/doc/setupcnv/README\.md$" ||
  fail "setupcnv(1) under $prefix does not name the README installed with it"
if gzip -dc "$prefix/share/man/man1/setupcnv.1.gz" | grep -q /usr/share/doc; then
  fail "setupcnv(1) under $prefix names /usr/share/doc"
fi
if [ "$with_setupchk" = 1 ]; then
  [ -x "$usr/bin/setupchk" ] || fail "the package lacks /usr/bin/setupchk"
  [ -f "$usr/share/man/man1/setupchk.1.gz" ] || fail "the package lacks setupchk(1)"
fi

work=$scratch/work
cp -R "$doc/examples/demo" "$work"
cd "$work"
PATH=$usr/bin:$PATH
export PATH

if [ "$with_setupchk" = 1 ]; then
  before=$(ls -l)
  setupchk SETUP.TXT >"$scratch/check.out" 2>&1 || { cat "$scratch/check.out"; fail "setupchk failed"; }
  [ "$(ls -l)" = "$before" ] || fail "setupchk changed the workspace"
fi

# No controlling terminal and no input: headless, and the empty name is SETUP.TXT.
status=0
setsid -w setupcnv first second </dev/null >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/run.out" "$scratch/run.err"; fail "setupcnv ended $status"; }
[ "$(wc -c <racesetu.fil)" -eq 759 ] || fail "racesetu.fil is $(wc -c <racesetu.fil) bytes, not 3 records"
[ -f raceline.fil ] && [ -f names.idx ] || fail "the data files were not created"
# The stand-in lists the records with the installed rsdump.
grep -q "^3 records" "$scratch/run.out" || { cat "$scratch/run.out"; fail "no listing"; }
grep -q "^Record 2  EPSOM" "$scratch/run.out" || { cat "$scratch/run.out"; fail "no EPSOM"; }
echo "installed tools ran from $root"
