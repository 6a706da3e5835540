#!/bin/sh
# The distribution's hardening on both programs, as the package installs them:
#
#   hardening-test.sh TENVARO.deb
#
# PIE, stack protector, _FORTIFY_SOURCE, RELRO and immediate binding must each
# be "yes". Control-flow protection is not asked for: Debian 12's C start
# files (Scrt1.o, crti.o) carry no IBT/SHSTK marks, so no program linked
# there gets them. Stack clash protection shows only where a function probes
# a variable-sized stack; hardening-check fails it only on a plain "no".
set -eu
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v hardening-check >/dev/null || fail "hardening-check is missing; run scripts/setup.sh (devscripts)"

TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
dpkg-deb -x "$1" "$TREE"

for program in Tenvaro tenvaro-pins tenvaro-lines; do
    file="$TREE/usr/bin/$program"
    [ -f "$file" ] || fail "the package has no /usr/bin/$program"
    report=$(hardening-check --nocfprotection "$file") || { echo "$report"; fail "hardening-check fails $program"; }
    echo "$report"
    for item in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
                "Read-only relocations" "Immediate binding"; do
        echo "$report" | grep -q "^ $item: yes" || fail "$program: $item is not \"yes\""
    done
done
echo "PASSED: both programs are hardened"
