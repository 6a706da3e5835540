#!/bin/sh
# Installs what is needed, builds everything and runs every test; then builds
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit
# and window suites, and the built program's process tests, under them; then
# builds and tests on the other Debian release (Debian 13 on Debian 12) in a
# root kept between runs (scripts/release-lane.sh).
# TENVARO_SKIP_SETUP=1 skips the package installation (for repeated runs);
# TENVARO_SKIP_OTHER_RELEASE=1 skips the other release's lane.
# Arguments go to the first tree's ctest (say, -L fast) and leave out the
# other release.
set -eu
cd "$(dirname "$0")/.."
[ "${TENVARO_SKIP_SETUP:-0}" = 1 ] || sh scripts/setup.sh
JOBS=$(nproc)
run_ctest() { ctest --output-on-failure --timeout 900 "$@"; }
# Installing the package into fresh Debian roots waits mostly on the mirror
# and the disk: those two run beside the sanitizer build, not before it.
BESIDE='^package\.(deb|piuparts)$'

# The other release's root is made and set up beside this build: that waits
# mostly on the mirror and the disk.
lane=""
if [ $# -eq 0 ] && [ "${TENVARO_SKIP_OTHER_RELEASE:-0}" != 1 ]; then
    mkdir -p build
    sh scripts/release-lane.sh prepare >build/lane-prepare.log 2>&1 &
    lane=$!
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
run_ctest --test-dir build -E "$BESIDE" "$@"
# What the package checks found (ctest shows a passing test's output only
# with -V): both packages' SHA-256, the as-installed tests, piuparts.
found() {
    grep -h -E '^[0-9a-f]{64}  (first|second): |^[a-z]+ +PASS$|^[0-9.ms]+ PASS: All tests' \
        build/Testing/Temporary/LastTest.log 2>/dev/null || true
}
found

beside=""
if [ $# -eq 0 ]; then
    # -FS: the package is the one the first run built.
    run_ctest --test-dir build -FS tenvaro_deb -R "$BESIDE" >build/beside.log 2>&1 &
    beside=$!
fi
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTENVARO_SANITIZE=ON -DTENVARO_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize -j"$JOBS"
if [ -n "$beside" ]; then
    status=0
    wait "$beside" || status=$?
    cat build/beside.log
    found
    [ "$status" -eq 0 ] || exit "$status"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tests/sanitizers.supp":print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The unit and window tests side by side, one per core; the process tests,
# whose desktops answer only as fast as the machine lets them, one by one.
run_ctest --test-dir build-sanitize -j"$JOBS" -L '^(unit|ui|widget)$'
run_ctest --test-dir build-sanitize -L '^process$'

if [ -n "$lane" ]; then
    status=0
    wait "$lane" || status=$?
    cat build/lane-prepare.log
    [ "$status" -eq 0 ] || exit "$status"
    sh scripts/release-lane.sh run
fi
