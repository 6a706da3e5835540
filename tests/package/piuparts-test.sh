#!/bin/sh
# piuparts on the built package: in a clean root of the release that built it it installs the
# package with its dependencies, removes and purges it, and fails on any
# error and on anything left behind.
#
#   piuparts-test.sh BUILD_DIR TENVARO.deb
#
# The clean root is the minimal one package.deb installs into, made with
# debootstrap when missing and packed once into a base tarball that piuparts
# unpacks on every run (package-root.sh); its sources.list names the mirror.
# Needs root (chroot, mounts); exits 77 (skipped) otherwise. The log is
# BUILD_DIR/piuparts.log.
set -eu

BUILD=$(cd "$1" && pwd)
DEB=$2
LOG="$BUILD/piuparts.log"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
# shellcheck source=tests/package/package-root.sh
. "$(dirname "$0")/package-root.sh"

[ "$(id -u)" -eq 0 ] || skip "piuparts works in a chroot, which needs root"
command -v piuparts >/dev/null || fail "piuparts is missing; run scripts/setup.sh"
[ -f "$DEB" ] || fail "no package at $DEB (the test package.build makes it)"

prepare_base_tarball

rm -f "$LOG"
# Its log's lines begin with the time since it started ("0m24.3s INFO: ...").
piuparts --basetgz="$BASE_TARBALL" --distribution="$CODENAME" --keep-sources-list --log-file="$LOG" "$DEB" >/dev/null 2>&1 ||
    { sed -n '/^ *[0-9]*m[0-9.]*s \(ERROR\|FAIL\)/,$p' "$LOG" | head -60; fail "piuparts fails the package (log: $LOG)"; }
sed -n 's/^ *\([0-9]*m[0-9.]*s\) INFO: \(Installation of .*\|PASS: .*\)/\1 \2/p' "$LOG"
echo "PASSED: piuparts installs, removes and purges the package cleanly on Debian $CODENAME"
