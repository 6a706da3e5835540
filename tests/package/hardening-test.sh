#!/bin/sh
# The distribution's hardening on both programs, as the package installs them:
#
#   hardening-test.sh TENVARO.deb
#
# PIE, stack protector, _FORTIFY_SOURCE, RELRO and immediate binding must each
# be "yes", on every architecture. The two protections of indirect branches
# are each asked for only where they can be had: control-flow protection
# (x86's IBT and SHSTK marks) where the C start files carry the marks, as
# Debian 13's do on amd64 and Debian 12's do not; branch protection (BTI and
# PAC) only on arm64, the one architecture that has it. Stack clash
# protection shows only where a function probes a variable-sized stack;
# hardening-check fails it only on a plain "no".
set -eu
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v hardening-check >/dev/null || fail "hardening-check is missing; run scripts/setup.sh (devscripts)"

TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
dpkg-deb -x "$1" "$TREE"

# Whether the C start files every program is linked with carry x86's
# control-flow marks (a property note with IBT and SHSTK).
start_files_marked() {
    start=$(${CC:-cc} -print-file-name=Scrt1.o)
    [ -f "$start" ] && readelf -n "$start" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'
}

arch=$(dpkg --print-architecture)
skip=""
wanted="Position Independent Executable|Stack protected|Fortify Source functions|Read-only relocations|Immediate binding"
case $arch in
amd64 | i386)
    if start_files_marked; then wanted="$wanted|Control flow integrity"; else skip="--nocfprotection"; fi ;;
*) skip="--nocfprotection" ;;
esac
# Only a hardening-check that knows branch protection asks for it.
if [ "$arch" != arm64 ] && hardening-check --help 2>&1 | grep -q -- --nobranchprotection; then
    skip="$skip --nobranchprotection"
fi

for program in bin/Tenvaro bin/tenvaro-pins bin/tenvaro-lines libexec/tenvaro/tenvaro-owner; do
    file="$TREE/usr/$program"
    [ -f "$file" ] || fail "the package has no /usr/$program"
    # shellcheck disable=SC2086 # $skip is a list of options
    report=$(hardening-check $skip "$file") || { echo "$report"; fail "hardening-check fails $program"; }
    echo "$report"
    echo "$wanted" | tr '|' '\n' | while IFS= read -r item; do
        echo "$report" | grep -q "^ $item: yes" || fail "$program: $item is not \"yes\""
    done
done
echo "PASSED: every program is hardened"
