#!/bin/sh
# Builds the Debian package the way a packager does, with dpkg-buildpackage
# on a copy of the source tree, so the tree itself stays clean:
#
#   build-deb.sh SOURCE_DIR OUT_DIR VERSION
#
# The package build configures and compiles in a build directory of its own,
# with the distribution's flags and without the test suites. What it makes
# lands in OUT_DIR (emptied first): tenvaro_VERSION_ARCH.deb, its .changes
# and .buildinfo, the debug symbols package, and build.log. VERSION is the
# program's own (from CMake); the package's, from debian/changelog, must be
# the same.
set -eu

SRC=$(cd "$1" && pwd)
OUT=$(mkdir -p "$2" && cd "$2" && pwd)
VERSION=$3

fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in dpkg-buildpackage dh; do
    command -v $tool >/dev/null || fail "$tool is missing; run scripts/setup.sh"
done

changelog_version=$(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version)
[ "$changelog_version" = "$VERSION" ] ||
    fail "debian/changelog is at $changelog_version, the program at $VERSION: add a changelog entry (dch -v $VERSION)"

find "$OUT" -mindepth 1 -delete
sh "$(dirname "$0")/copy-source.sh" "$SRC" "$OUT/tenvaro"

started=$(date +%s)
(cd "$OUT/tenvaro" && dpkg-buildpackage -b -us -uc -J"$(nproc)") >"$OUT/build.log" 2>&1 ||
    { tail -30 "$OUT/build.log"; fail "dpkg-buildpackage failed (log: $OUT/build.log)"; }
rm -rf "$OUT/tenvaro"

DEB="$OUT/tenvaro_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || fail "dpkg-buildpackage made no $(basename "$DEB")"
echo "built $DEB in $(($(date +%s) - started)) s"
