#!/bin/sh
# The package's own as-installed tests (debian/tests/control), run as
# Debian's CI runs them: autopkgtest installs the .deb and each test's
# dependencies, then runs the tests from a copy of the source tree.
#
#   autopkgtest-test.sh SOURCE_DIR TENVARO.deb OUT_DIR
#
# The testbed is this machine (autopkgtest's "null" runner): the package and
# the tests' dependencies are installed here with apt-get, so it needs root
# and exits 77 (skipped) otherwise. A tenvaro package that was not installed
# before is purged again afterwards. Logs and each test's output land in
# OUT_DIR/results.
set -eu

SRC=$(cd "$1" && pwd)
DEB=$2
OUT=$(mkdir -p "$3" && cd "$3" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the null runner installs the package on this machine, which needs root"
command -v autopkgtest >/dev/null || fail "autopkgtest is missing; run scripts/setup.sh"
[ -f "$DEB" ] || fail "no package at $DEB (the test package.build makes it)"

installed_before=$(dpkg-query -W -f '${db:Status-Status}' tenvaro 2>/dev/null || true)
find "$OUT" -mindepth 1 -delete
# The tests run from the source tree's root: a clean copy, not the build trees.
sh "$(dirname "$0")/copy-source.sh" "$SRC" "$OUT/source"

status=0
autopkgtest --output-dir "$OUT/results" "$DEB" "$OUT/source/" -- null >"$OUT/autopkgtest.log" 2>&1 || status=$?
[ "$installed_before" = installed ] || dpkg --purge tenvaro >/dev/null 2>&1 || true

cat "$OUT/results/summary" 2>/dev/null || true
# 0: every test passed; 2: some were skipped (none may be here).
[ $status -eq 0 ] || { tail -40 "$OUT/autopkgtest.log"; fail "autopkgtest exited with $status (log: $OUT/autopkgtest.log)"; }
echo "PASSED: the installed package passes its autopkgtests (debian/tests/control, null runner)"
