#!/bin/sh
# The desktop entries and the AppStream metainfo, as the package installs them:
#
#   metadata-test.sh TENVARO.deb
#
# desktop-file-validate must have nothing to say about either entry, and
# appstreamcli checks the metainfo together with the tree it sits in (the
# desktop entry it names must be there). Offline: nothing is fetched.
set -eu
fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
    command -v $tool >/dev/null || fail "$tool is missing; run scripts/setup.sh"
done

TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
dpkg-deb -x "$1" "$TREE"

for entry in tenvaro.desktop tenvaro-pins.desktop; do
    file="$TREE/usr/share/applications/$entry"
    [ -f "$file" ] || fail "the package has no $entry"
    if ! report=$(desktop-file-validate "$file" 2>&1) || [ -n "$report" ]; then
        echo "$report"
        fail "desktop-file-validate: $entry"
    fi
done
ls "$TREE"/usr/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "the package has no AppStream metainfo"
appstreamcli validate-tree --no-net --explain "$TREE" || fail "appstreamcli rejects the package's metainfo"
echo "PASSED: desktop entries and metainfo validate"
