#!/bin/sh
# Runs inside the fresh root once the package is installed: both programs
# must start there, as a desktop starts them (from their entries' Exec lines),
# with nothing but the package's declared dependencies.
set -eu

fail() { echo "FAILED: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"

# The port file's three bytes as "dd ss cc", or nothing while it is not there.
registers() {
    if [ -s "$1" ]; then od -An -tx1 "$1" | tr -s ' ' | sed 's/^ //;s/ $//'; fi
}

# Waits up to 20 s for the port file to hold the expected bytes.
await_registers() {
    i=0
    while [ "$(registers "$1")" != "$2" ]; do
        i=$((i + 1))
        [ $i -le 100 ] || return 1
        sleep 0.2
    done
}

# The command line of a desktop entry, without its field codes (%f, %U, ...).
desktop_exec() {
    line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$1" | sed 's/ *%[fFuUick]//g')
    [ -n "$line" ] || fail "$1 has no Exec line"
    echo "$line"
}

for file in /usr/bin/Tenvaro /usr/bin/tenvaro-pins /usr/bin/tenvaro-lines /usr/libexec/tenvaro/tenvaro-owner; do
    if ldd "$file" | grep -q "not found"; then
        ldd "$file" | grep "not found"
        fail "$file misses libraries the package does not pull in"
    fi
done
for file in /usr/share/applications/tenvaro.desktop /usr/share/applications/tenvaro-pins.desktop \
            /usr/share/icons/hicolor/32x32/apps/tenvaro.png /usr/share/icons/hicolor/256x256/apps/tenvaro.png \
            /usr/share/man/man1/Tenvaro.1.gz /usr/share/man/man1/tenvaro-pins.1.gz \
            /usr/share/man/man1/tenvaro-lines.1.gz \
            /usr/share/metainfo/invalid.tenvaro.tenvaro.metainfo.xml \
            /usr/share/doc/tenvaro/copyright /usr/share/doc/tenvaro/changelog.gz \
            /usr/lib/udev/rules.d/60-tenvaro.rules /usr/lib/modules-load.d/tenvaro.conf; do
    [ -f "$file" ] || fail "$file is not installed"
done
fc-list : family | grep -q "UmePlus P Gothic" || fail "the window's Japanese Gothic did not come with the package"

# Tenvaro on the simulated port: once its window exists, every line has been
# brought low (data 0x00, control 0x0B) and the status byte is untouched.
# SIGTERM ends it like a close: exit code 0, port restored.
printf '\125\177\014' >/tmp/port
exec_tenvaro=$(desktop_exec tenvaro.desktop)
# shellcheck disable=SC2086 # the Exec line is split into words, as a desktop does
TENVARO_PORTIO=sim TENVARO_PORTIO_SIM=/tmp/port $exec_tenvaro >/tmp/tenvaro.log 2>&1 &
pid=$!
await_registers /tmp/port "00 7f 0b" || { cat /tmp/tenvaro.log; fail "Tenvaro did not bring the lines low: $(registers /tmp/port)"; }
kill -0 $pid 2>/dev/null || { cat /tmp/tenvaro.log; fail "Tenvaro ended by itself"; }
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 0 ] || { cat /tmp/tenvaro.log; fail "Tenvaro ended with code $status on SIGTERM"; }
# and it put back the data and control bytes it found.
await_registers /tmp/port "55 7f 0c" || fail "Tenvaro did not restore the port: $(registers /tmp/port)"
echo "Tenvaro ($exec_tenvaro) started on the simulated port, ended on SIGTERM and restored the port"

# tenvaro-pins creates a missing port file as an idle port and keeps running.
exec_pins=$(desktop_exec tenvaro-pins.desktop)
# shellcheck disable=SC2086 # as above
TENVARO_PORTIO_SIM=/tmp/pins-port $exec_pins >/tmp/pins.log 2>&1 &
pid=$!
await_registers /tmp/pins-port "00 7f 0c" || { cat /tmp/pins.log; fail "tenvaro-pins did not open its port"; }
# Still running when told to end: SIGTERM ends it (status 143), where an end
# of its own would give its exit code.
kill $pid 2>/dev/null || true
status=0
wait $pid || status=$?
[ $status -eq 143 ] || { cat /tmp/pins.log; fail "tenvaro-pins ended by itself (code $status)"; }
echo "tenvaro-pins ($exec_pins) started on the simulated port"
# The program's version is the package's.
package_version=$(dpkg-query -W -f '${Version}' tenvaro)
[ "$(tenvaro-pins --version)" = "tenvaro-pins $package_version" ] ||
    fail "tenvaro-pins --version says \"$(tenvaro-pins --version)\", the package is $package_version"
[ "$(tenvaro-lines --version)" = "tenvaro-lines $package_version" ] ||
    fail "tenvaro-lines --version says \"$(tenvaro-lines --version)\", the package is $package_version"

# tenvaro-lines sets D1 on the simulated port, holds it until SIGTERM and
# puts the port back.
printf '\125\177\014' >/tmp/lines-port
TENVARO_PORTIO=sim TENVARO_PORTIO_SIM=/tmp/lines-port tenvaro-lines set D1=1 >/tmp/lines.log 2>&1 &
pid=$!
await_registers /tmp/lines-port "57 7f 0c" || { cat /tmp/lines.log; fail "tenvaro-lines did not set D1: $(registers /tmp/lines-port)"; }
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 0 ] || { cat /tmp/lines.log; fail "tenvaro-lines ended with code $status on SIGTERM"; }
await_registers /tmp/lines-port "55 7f 0c" || fail "tenvaro-lines did not restore the port: $(registers /tmp/lines-port)"
echo "tenvaro-lines set D1 on the simulated port and restored it on SIGTERM"
