#!/bin/sh
# The package is reproducible: built again from the same source in another
# setting, it gives byte-identical .deb files.
#
#   reproducible-test.sh SOURCE_DIR FIRST_DIR OUT_DIR VERSION
#
# FIRST_DIR holds package.build's build. This builds the package once more,
# with build-deb.sh from a copy of the source, differing in all a build must
# not depend on:
#   path    another directory, of another length and depth (under /tmp);
#   time    the clock a year and a month ahead (faketime; the files' own
#           times left true, so make sees none in the future);
#           SOURCE_DATE_EPOCH stays the changelog entry's date, as
#           dpkg-buildpackage sets it;
#   umask   0002 instead of 0022 (or the other way round);
#   locale  fr_FR.UTF-8 (compiled here with localedef) and another time zone;
#   user    nobody, with another HOME, when run as root (else the same user).
# Then it prints the SHA-256 of each .deb from both builds; where they differ,
# diffoscope's report says what differs (OUT_DIR/diffoscope-NAME.txt).
# The second build and its log are kept in OUT_DIR.
set -eu

SRC=$(cd "$1" && pwd)
FIRST=$(cd "$2" && pwd)
OUT=$(mkdir -p "$3" && cd "$3" && pwd)
VERSION=$4

fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in faketime localedef diffoscope sha256sum; do
    command -v $tool >/dev/null || fail "$tool is missing; run scripts/setup.sh"
done
ls "$FIRST"/*.deb >/dev/null 2>&1 || fail "no package in $FIRST (the test package.build makes it)"

WORK=$(mktemp -d /tmp/tenvaro-rebuild.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
chmod 0755 "$WORK"
SECOND="$WORK/a/longer/path/for/the/second/build"
sh "$(dirname "$0")/copy-source.sh" "$SRC" "$WORK/source"
mkdir -p "$SECOND" "$WORK/home" "$WORK/locales"

localedef -i fr_FR -f UTF-8 "$WORK/locales/fr_FR.UTF-8" ||
    fail "cannot compile the fr_FR.UTF-8 locale (the locales package is missing; run scripts/setup.sh)"
[ "$(umask)" = 0002 ] && second_umask=0022 || second_umask=0002
as_user=""
user="the same user ($(id -un))"
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$WORK"
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    user="nobody instead of $(id -un)"
fi
echo "second build: in $SECOND, clock +398 days, umask $second_umask, LC_ALL=fr_FR.UTF-8, TZ=GMT-14, user $user"

status=0
# shellcheck disable=SC2086 # $as_user is a command line or nothing
(umask $second_umask && exec env HOME="$WORK/home" LOCPATH="$WORK/locales" LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 \
    LANGUAGE=fr TZ=GMT-14 NO_FAKE_STAT=1 $as_user faketime -f +398d \
    sh "$WORK/source/tests/package/build-deb.sh" "$WORK/source" "$SECOND" "$VERSION") || status=$?
find "$OUT" -mindepth 1 -delete
cp "$SECOND"/*.deb "$SECOND/build.log" "$OUT"/ 2>/dev/null || true
[ $status -eq 0 ] || fail "the second build failed (log: $OUT/build.log)"

differ=""
for first in "$FIRST"/*.deb; do
    name=$(basename "$first")
    second="$OUT/$name"
    [ -f "$second" ] || fail "the second build made no $name"
    echo "$(sha256sum <"$first" | cut -d' ' -f1)  first:  $first"
    echo "$(sha256sum <"$second" | cut -d' ' -f1)  second: $second"
    if ! cmp -s "$first" "$second"; then
        report="$OUT/diffoscope-$name.txt"
        diffoscope --text "$report" "$first" "$second" >/dev/null 2>&1 || true
        head -80 "$report"
        differ="$differ $name"
    fi
done
[ -z "$differ" ] || fail "the builds differ in$differ (diffoscope's reports: $OUT/diffoscope-*.txt)"
echo "PASSED: both builds give byte-identical packages"
