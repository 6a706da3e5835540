# shellcheck shell=dash disable=SC2034 # LP_GROUP, app_pid, app_code are for the scripts that source this
# shellcheck disable=SC2086 # $G, $A and the case variables are split into words on purpose
# Sourced by the guest's /init scripts (init.sh, init-ports.sh; boot.sh puts
# it at /guest-lib.sh): the machine's set-up, the report the host reads, and
# the helpers both scripts run their cases with. docs/vm-harness.md describes
# the report. In short, one line each on the second serial port:
#   === case NAME            a case begins; its output follows
#   === end NAME EXIT        it ended with exit code EXIT
#   === trace NAME           the TENVARO_PORTIO_TRACE file of the case,
#   ...                      up to
#   === end trace NAME
#   === markers ADDRESS      the register the markers go to
#   === mark BYTE LABEL      BYTE was just written there: "start NAME",
#                            "end NAME", "signal NAME" (the program under
#                            test in case NAME is sent its ending signal
#                            next), "gone NAME" (it and its guard have ended)
#                            or "cases-done"
#   === KEY VALUE            a value outside any case
# Each marker's byte is new, so the host cuts QEMU's log of the port where
# the report says; no number needs to be known on both sides.

G=/bin/tenvaro-vmguest
A=/app/Tenvaro
# The locale a Debian system is installed with when none is chosen: from
# Qt 6.8 on, a program started in the C locale says four lines about it.
export LANG=C.UTF-8
LP_GROUP=7     # Debian's lp group
USER_ID=1000   # a user with no privilege
OTHER_ID=1001  # another one

# The file systems and folders a desktop session would have: root's and the
# user's private runtime folders, a shared lock folder, and the folder the
# package's tmpfiles.d entry makes at boot for root's locks.
guest_setup() {
    /bin/busybox --install -s /bin
    mount -t proc proc /proc
    mount -t sysfs sys /sys
    mount -t devtmpfs dev /dev
    mkdir -p /tmp /run/lock /run/user/0 /run/user/$USER_ID /root
    chmod 1777 /tmp /run/lock
    chmod 0700 /run/user/0 /run/user/$USER_ID
    chown $USER_ID:$USER_ID /run/user/$USER_ID
    mkdir -p /run/tenvaro
    chmod 0755 /run/tenvaro
}

load_drivers() { # [OPTION...] for parport_pc
    insmod /modules/parport.ko || echo "insmod parport failed" >/dev/ttyS0
    insmod /modules/parport_pc.ko "$@" || echo "insmod parport_pc failed" >/dev/ttyS0
    insmod /modules/ppdev.ko || echo "insmod ppdev failed" >/dev/ttyS0
}

# From here on everything the script and its programs print is the report.
report_to_host() {
    stty -F /dev/ttyS1 raw -echo 2>/dev/null
    exec >/dev/ttyS1 2>&1
}

# markers_at BASE: markers go to BASE + 7, a register of the port that
# nothing else writes.
markers_at() {
    mark_at=$(printf '0x%X' $(($1 + 7)))
    marker=0
    echo "=== markers $mark_at"
}

mark() { # LABEL...
    marker=$((marker + 1))
    byte=$(printf '0x%02X' $marker)
    $G poke $mark_at $byte >/dev/null
    echo "=== mark $byte $*"
}

# case_begin NAME [ADDRESS VALUE...]: the case's heading, what it puts on the
# ports beforehand, and its start marker.
case_begin() {
    case_name=$1
    echo "=== case $1"
    shift
    while [ $# -ge 2 ]; do
        put "$1" "$2"
        shift 2
    done
    mark start $case_name
}

# case_end CODE: the closing marker, the exit code, and the case's trace if
# its program left one in /tmp/trace-NAME.
case_end() {
    mark end $case_name
    echo "=== end $case_name $1"
    if [ -s /tmp/trace-$case_name ]; then
        echo "=== trace $case_name"
        cat /tmp/trace-$case_name
        echo "=== end trace $case_name"
    fi
}

# run NAME COMMAND...: one case, under a timeout so that a hang is an exit
# code (124) rather than a stuck machine.
run() {
    case_begin "$1"
    shift
    timeout 20 "$@"
    case_end $?
}

# put ADDRESS VALUE: writes a port register, bypassing every driver, and
# says so ("put 0x378 0xA5"): what the next program will find there.
put() {
    $G poke "$1" "$2" >/dev/null
    echo "put $1 $2"
}

wait_for() { # FILE: up to 5 s
    for _ in $(seq 50); do [ -e "$1" ] && return 0; sleep 0.1; done
    return 1
}

lines_in() { # FILE
    if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi
}

wait_lines() { # FILE COUNT: up to 30 s
    for _ in $(seq 300); do [ "$(lines_in "$1")" -ge "$2" ] && return 0; sleep 0.1; done
    return 1
}

# started FILE: waits until the real program tracing to FILE has made its
# start (the guest program knows how many trace lines that is).
started() {
    wait_lines "$1" "$($G start-lines)"
}

prefixed() { # PREFIX FILE
    while IFS= read -r line; do echo "$1$line"; done <"$2"
}

# app_start NAME [VARIABLE=VALUE...]: Tenvaro in the background as a desktop
# session would start it (Qt warns on stderr without a private runtime
# folder), with those variables, traced to /tmp/trace-NAME; output to
# /tmp/app-NAME.out and .err. Sets app_pid.
app_start() {
    who=$1
    shift
    env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/run/user/0 HOME=/root TENVARO_PORTIO_TRACE=/tmp/trace-$who "$@" \
        $A >/tmp/app-$who.out 2>/tmp/app-$who.err &
    app_pid=$!
}

# guard_of PID: the port's owner process Tenvaro PID started before its window.
guard_of() {
    # shellcheck disable=SC2013 # the file holds process ids separated by spaces
    for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
        [ "$(cat /proc/$child/comm 2>/dev/null)" != tenvaro-owner ] || echo $child
    done
}

# wait_ended PID: until it is gone or a zombie nobody collected (an orphaned
# guard is /init's), up to 20 s.
wait_ended() {
    for _ in $(seq 200); do
        [ -e /proc/$1/stat ] || return 0
        [ "$(sed 's/.*) //' /proc/$1/stat | cut -c1)" != Z ] || return 0
        sleep 0.1
    done
    return 1
}

# app_wait PID: sets app_code to its exit code, killing it first if it has
# not ended within 20 s (so a hang shows as 137, not a stuck machine).
app_wait() {
    (sleep 20; kill -KILL "$1" 2>/dev/null) &
    dog=$!
    wait "$1"
    app_code=$?
    kill $dog 2>/dev/null
}

power_off() {
    echo "=== done"
    sync
    sleep 0.5 # let the serial port drain before the machine stops
    poweroff -f
}
