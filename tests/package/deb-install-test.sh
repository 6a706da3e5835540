#!/bin/sh
# Installs the Debian package that dpkg-buildpackage built on a fresh Debian
# 12 root and starts both programs there, so a missing run-time dependency
# shows up here rather than on a user's machine.
#
#   deb-install-test.sh BUILD_DIR TENVARO.deb [--prepare-root]
#
# The minimal root is made once with debootstrap and kept in BUILD_DIR
# (package-root.sh); each run works on a throw-away overlay of it, so the
# cached root stays fresh. Downloaded packages are kept beside it, which
# makes reruns quick.
# Needs root (chroot, mounts); exits 77 (skipped) otherwise.
set -eu

BUILD=$(cd "$1" && pwd)
DEB=$2

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
# shellcheck source=tests/package/package-root.sh
. "$(dirname "$0")/package-root.sh"

[ "$(id -u)" -eq 0 ] || skip "installing a package into a throw-away root needs root (chroot and mounts)"

# In a mount namespace of its own, so every mount goes away with it, however
# the test ends.
install_and_run() {
    WORK=$(mktemp -d "$CACHE/run.XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
    mkdir "$WORK/upper" "$WORK/work" "$WORK/merged"
    # shellcheck disable=SC2016 # the inner shell expands them
    unshare --mount --propagation private --fork sh -eu -c '
        WORK=$1 ROOT=$2 ARCHIVES=$3 DEB=$4 CHECKS=$5
        NEW=$WORK/merged
        mount -t overlay overlay -o "lowerdir=$ROOT,upperdir=$WORK/upper,workdir=$WORK/work" "$NEW"
        mount -t proc proc "$NEW/proc"
        mount --rbind /dev "$NEW/dev"
        mount --bind "$ARCHIVES" "$NEW/var/cache/apt/archives"
        cp /etc/resolv.conf "$NEW/etc/resolv.conf"
        cp "$DEB" "$NEW/tmp/tenvaro.deb"
        cp "$CHECKS" "$NEW/tmp/checks.sh"
        chroot "$NEW" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -q --no-install-recommends /tmp/tenvaro.deb >"$WORK/apt-install.log" 2>&1 ||
            { tail -30 "$WORK/apt-install.log"; exit 1; }
        grep -E "^(Setting up|Unpacking) " "$WORK/apt-install.log" | wc -l | sed "s/^/packages set up: /"
        chroot "$NEW" sh -eu /tmp/checks.sh
    ' install-and-run "$WORK" "$ROOT" "$ARCHIVES" "$DEB" "$(dirname "$0")/inside-root.sh"
}

prepare_root
[ "${3:-}" = "--prepare-root" ] && exit 0
[ -f "$DEB" ] || fail "no package at $DEB (the test package.build makes it)"
install_and_run
echo "PASSED: the package installs on a fresh Debian $CODENAME root and both programs start there"
