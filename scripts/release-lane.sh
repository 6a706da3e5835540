#!/bin/sh
# Builds and tests the project on another Debian release, in a root made by
# debootstrap and kept between runs on this machine:
#
#   release-lane.sh prepare [CODENAME]   make the root (once) and install what scripts/setup.sh names
#   release-lane.sh run [CODENAME]       copy the source in, build it, run the lane's tests
#   release-lane.sh sh CODENAME COMMAND  run COMMAND in the root's copy of the source (/src), by hand
#
# CODENAME defaults to the release this machine is not (trixie on Debian 12,
# bookworm on Debian 13). The root lives in $TENVARO_LANE_CACHE/CODENAME
# (/var/cache/tenvaro-lanes by default); TENVARO_DEBIAN_MIRROR names another
# mirror. Needs root: the root is entered with chroot in a mount namespace
# of its own, so its /proc, /sys, /dev and scratch folders vanish with the
# run. Not in a process namespace: there the kernel names a lock's holder
# that has ended as 0, where a Debian machine names it by its number.
#
# The lane runs what differs between releases: the set-up script, the build
# with every warning, the fast lane, the lint checks, the package with
# lintian, hardening and metadata, the desktop and process tests, and the
# virtual machine on that release's kernel. The copy of the source and its
# build stay in the root's /src until the next run.
set -eu
cd "$(dirname "$0")/.."

fail() { echo "release-lane: $*" >&2; exit 1; }

host_codename() { . /etc/os-release && echo "${VERSION_CODENAME:-}"; }
other_codename() {
    case $(host_codename) in
    bookworm) echo trixie ;;
    *) echo bookworm ;;
    esac
}

action=${1:-}
CODENAME=${2:-$(other_codename)}
CACHE=${TENVARO_LANE_CACHE:-/var/cache/tenvaro-lanes}
ROOT="$CACHE/$CODENAME"
MIRROR="${TENVARO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
[ "$(id -u)" -eq 0 ] || fail "needs root: debootstrap and chroot (sudo sh $0 $*)"

# Runs COMMAND... inside the root, from /src, as root with a clean
# environment.
inside() {
    cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
    # shellcheck disable=SC2016 # expanded by the shell inside
    unshare --mount --fork --kill-child --propagation private sh -eu -c '
        root=$1; shift
        mount -t proc proc "$root/proc"
        mount -t sysfs sysfs "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount -t tmpfs -o mode=0755 tmpfs "$root/run"
        mkdir -p "$root/run/lock" "$root/dev/shm"
        exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            TENVARO_DEBIAN_MIRROR="$1" sh -eu -c "cd /src && $2"
    ' lane "$ROOT" "$MIRROR" "$*"
}

copy_source() {
    rm -rf "$ROOT/src"
    sh tests/package/copy-source.sh . "$ROOT/src"
}

prepare() {
    if [ ! -f "$ROOT/.tenvaro-ready" ]; then
        command -v debootstrap >/dev/null || fail "debootstrap is missing; run scripts/setup.sh"
        echo "release-lane: making a Debian $CODENAME root in $ROOT (once; kept for later runs)"
        rm -rf "$ROOT"
        mkdir -p "$CACHE"
        debootstrap --variant=minbase "$CODENAME" "$ROOT" "$MIRROR" >"$CACHE/$CODENAME-debootstrap.log" 2>&1 ||
            { tail -20 "$CACHE/$CODENAME-debootstrap.log"; fail "debootstrap failed (log: $CACHE/$CODENAME-debootstrap.log)"; }
        echo "deb $MIRROR $CODENAME main" >"$ROOT/etc/apt/sources.list"
        # No service of a package installed there starts on this machine.
        printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"
        chmod 755 "$ROOT/usr/sbin/policy-rc.d"
        echo force-unsafe-io >"$ROOT/etc/dpkg/dpkg.cfg.d/tenvaro-unsafe-io"
        touch "$ROOT/.tenvaro-ready"
    fi
    copy_source
    # The set-up script, as a new user of that release runs it.
    inside "sh scripts/setup.sh" >"$ROOT/setup.log" 2>&1 ||
        { tail -30 "$ROOT/setup.log"; fail "scripts/setup.sh failed in the $CODENAME root (log: $ROOT/setup.log)"; }
    echo "release-lane: $CODENAME root ready: $(inside 'dpkg-query -W -f=. | wc -c') packages"
}

# The lane's own steps, in the root. A test that fails fails the lane; its
# output is in the log.
# shellcheck disable=SC2016 # expanded in the root
LANE_STEPS='
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j"$(nproc)" >build/build.log 2>&1 || { tail -50 build/build.log; exit 1; }
echo "built with $(g++ --version | head -n 1)"
status=0
ctest --test-dir build --output-on-failure --timeout 900 -L fast -j"$(nproc)" || status=1
ctest --test-dir build --output-on-failure --timeout 900 \
    -R "^(lint\.clang-format|lint\.shellcheck|package\.(build|lintian|hardening|metadata))$" || status=1
ctest --test-dir build --output-on-failure --timeout 900 -L vm || status=1
ctest --test-dir build --output-on-failure --timeout 900 -L process || status=1
exit $status
'

run() {
    [ -f "$ROOT/.tenvaro-ready" ] || prepare
    copy_source
    echo "release-lane: building and testing on Debian $CODENAME"
    inside "$LANE_STEPS"
}

case $action in
prepare) prepare ;;
run) run ;;
sh)
    shift 2
    inside "$*"
    ;;
*) fail "usage: release-lane.sh prepare|run [CODENAME] or sh CODENAME COMMAND" ;;
esac
