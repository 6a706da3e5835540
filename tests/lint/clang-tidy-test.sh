#!/bin/sh
# lint.clang-tidy: the checks chosen in .clang-tidy, over every source file
# of the project in the build's compile database (not Qt's generated files).
# Needs the build done: the tests include the files moc makes.
#   sh tests/lint/clang-tidy-test.sh SOURCE BUILD
set -eu
SOURCE=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)
command -v run-clang-tidy >/dev/null || { echo "clang-tidy is missing (scripts/setup.sh installs it)"; exit 1; }
[ -f "$BUILD/compile_commands.json" ] || { echo "no compile database in $BUILD"; exit 1; }
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT
# The folders of the project's own code: the build tree may lie inside the
# source tree, and its generated files are not ours.
status=0
run-clang-tidy -quiet -j "$(nproc)" -p "$BUILD" "^$SOURCE/(app|bench|desktop|lines|owner|packaging|pins|port|portio|tests|ui|vm)/" \
    >"$LOG" 2>&1 || status=$?
# Only what it found: not the counts of what it left out.
grep -v -E '^[0-9]+ warnings? generated\.$|^clang-tidy[-0-9]* .* -p=|^Suppressed [0-9]+ warnings|^Use -header-filter' "$LOG" ||
    true
[ "$status" -eq 0 ] || { echo "clang-tidy found the above (checks: .clang-tidy)"; exit 1; }
echo "clang-tidy: clean"
