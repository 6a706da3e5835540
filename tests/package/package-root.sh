# shellcheck shell=sh
# Sourced by the package tests that work in a clean root of the Debian
# release that built the package, this machine's (package.deb,
# package.piuparts); BUILD must be set and fail() defined.
#
# The root is made once by debootstrap --variant=minbase in
# BUILD/package-root/CODENAME, with its package lists fetched, and kept for
# reruns; downloaded packages are kept beside it in archives/. piuparts
# takes it as a base tarball, packed from the root once and kept too.
# TENVARO_DEBIAN_MIRROR names another mirror.
# shellcheck disable=SC1091 # the system's file
CODENAME=$(. /etc/os-release && echo "${VERSION_CODENAME:?/etc/os-release names no release}")
CACHE="$BUILD/package-root"
ROOT="$CACHE/$CODENAME"
ARCHIVES="$CACHE/archives"
BASE_TARBALL="$CACHE/$CODENAME-base.tar.gz"
MIRROR="${TENVARO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

prepare_root() {
    [ -f "$ROOT/.tenvaro-ready" ] && return 0
    command -v debootstrap >/dev/null || fail "debootstrap is missing; run scripts/setup.sh"
    echo "making a minimal Debian $CODENAME root in $ROOT (once; kept for reruns)"
    rm -rf "$ROOT"
    mkdir -p "$CACHE" "$ARCHIVES"
    debootstrap --variant=minbase --cache-dir="$ARCHIVES" "$CODENAME" "$ROOT" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 ||
        { tail -20 "$CACHE/debootstrap.log"; fail "debootstrap failed (log: $CACHE/debootstrap.log)"; }
    echo "deb $MIRROR $CODENAME main" >"$ROOT/etc/apt/sources.list"
    # A throw-away root needs no fsync after every file dpkg unpacks.
    echo force-unsafe-io >"$ROOT/etc/dpkg/dpkg.cfg.d/tenvaro-unsafe-io"
    # Package lists are fetched once here, not on every run.
    chroot "$ROOT" apt-get update -q >"$CACHE/apt-update.log" 2>&1 ||
        { tail -20 "$CACHE/apt-update.log"; fail "apt-get update in the new root failed"; }
    touch "$ROOT/.tenvaro-ready"
}

# The root as a tarball, as piuparts takes it; packed again when the root is
# newer.
prepare_base_tarball() {
    prepare_root
    [ -n "$(find "$BASE_TARBALL" -newer "$ROOT/.tenvaro-ready" 2>/dev/null)" ] && return 0
    echo "packing the root into $BASE_TARBALL (once; kept for reruns)"
    tar -C "$ROOT" --exclude=./.tenvaro-ready -czf "$BASE_TARBALL.new" . && mv "$BASE_TARBALL.new" "$BASE_TARBALL"
}
