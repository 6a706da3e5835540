#!/bin/sh
# Debian's package checker on the built package, as a packager runs it:
#
#   lintian-test.sh TENVARO.changes
#
# The .changes names the .deb, the debug symbols package and the .buildinfo;
# lintian checks each. Errors and warnings fail; informational tags are shown.
set -eu
command -v lintian >/dev/null || { echo "FAILED: lintian is missing; run scripts/setup.sh" >&2; exit 1; }
lintian --fail-on error,warning --display-info --info "$1" ||
    { echo "FAILED: lintian reports errors or warnings on $(basename "$1")" >&2; exit 1; }
echo "PASSED: lintian reports no errors and no warnings"
