#!/bin/busybox sh
# The guest's /init: loads the kernel's parport drivers, runs every case
# against the emulated port at 0x378 and powers off. The report goes to the
# second serial port as guest-lib.sh describes, each case named, with a
# marker in the port's unused register 0x37F before and after it so the host
# can find the case in its log of the port.
# shellcheck shell=dash source=guest-lib.sh
# shellcheck disable=SC2086 # $G, $A and the case variables are split into words on purpose
. /guest-lib.sh
guest_setup
# shellcheck disable=SC2119 # no options: the driver probes 0x378 by itself
load_drivers
report_to_host
markers_at 0x378

session() { # NAME MODE PULSE
    run "$1" env TENVARO_PORTIO="$2" TENVARO_PORTIO_TRACE=/tmp/trace-$1 $G session "$3"
}

session ppdev ppdev P
session direct direct D

# A second Tenvaro while the first holds the port, asked for ppdev and auto.
rm -f /tmp/tenvaro-holding
TENVARO_PORTIO=ppdev $G hold >/tmp/holder.out 2>&1 &
holder=$!
wait_for /tmp/tenvaro-holding
echo "=== holder $holder"
session second-ppdev ppdev X
session second-auto auto X
kill -TERM $holder
wait $holder
echo "=== holder-exit $?"
cat /tmp/holder.out

# Another ppdev program holds the port.
rm -f /tmp/tenvaro-rawclaim
$G rawclaim &
raw=$!
wait_for /tmp/tenvaro-rawclaim
echo "=== rawclaim $raw"
session program-ppdev ppdev X
session program-auto auto X
kill -TERM $raw
wait $raw

# The same, by a program whose name (its 15 bytes) carries terminal
# controls: the message names it with them escaped.
rm -f /tmp/tenvaro-rawclaim
$G rawclaim "$(printf 'x\033]0;owned\007\033[2J')" &
raw=$!
wait_for /tmp/tenvaro-rawclaim
echo "=== rawclaim-named $raw"
session program-named-escapes ppdev X
kill -TERM $raw
wait $raw

# ---- Debian's desktop: lp, ppdev and parport_pc loaded (a desktop with
# printing set up loads them at every boot), the device given to the user
# at the machine ----

# waiting PID: the process sleeps in the kernel (a print job waiting for
# the port), up to 5 s.
waiting() {
    for _ in $(seq 50); do
        [ "$(sed 's/.*) //' /proc/$1/stat 2>/dev/null | cut -c1)" != S ] || return 0
        sleep 0.1
    done
    return 1
}

# The port's current holder, as the parport driver names it ("none", "lp0").
active() { cat /proc/sys/dev/parport/parport0/devices/active; }

# As the user of the session: the device's ACL gives them the port (what
# udev's uaccess tag has logind do on a desktop); not in group lp, no
# variable chosen, a runtime folder of their own.
DESKTOP_USER="$G drop $USER_ID $USER_ID -- /bin/env XDG_RUNTIME_DIR=/run/user/$USER_ID HOME=/run/user/$USER_ID"

# desktop_app NAME SIGNAL DATA: the real program as the desktop user, on
# the port with DATA on its data lines, and a print job sent while it runs:
# the job waits for the port and reaches the printer after the restore,
# however SIGNAL ends the program.
desktop_app() {
    name=$1
    rm -f /tmp/trace-$name
    case_begin $name 0x378 $3
    $DESKTOP_USER QT_QPA_PLATFORM=offscreen TENVARO_PORTIO_TRACE=/tmp/trace-$name $A \
        >/tmp/app-$name.out 2>/tmp/app-$name.err &
    app_pid=$!
    echo "app $app_pid"
    guard=
    if started /tmp/trace-$name; then
        guard=$(guard_of $app_pid)
        echo "guard $guard"
    else
        echo "window not up: $(lines_in /tmp/trace-$name) trace lines"
    fi
    printf 'ABC' >/dev/lp0 &
    job=$!
    waiting $job && echo "print-job waiting"
    mark signal $name
    kill -$2 $app_pid
    app_wait $app_pid
    code=$app_code
    [ -z "$guard" ] || wait_ended $guard 2>/dev/null || echo "guard $guard still runs"
    wait $job
    echo "print-job-exit $?"
    echo "printed ABC"
    prefixed "stdout: " /tmp/app-$name.out
    prefixed "stderr: " /tmp/app-$name.err
    case_end $code
}

desktop() {
    # udev's own test of the package's rule on this machine's ppdev device.
    case_begin udev-rule
    /usr/bin/udevadm test /sys/class/ppdev/parport0 2>&1 | grep -E 'tenvaro|TAGS=|GROUP|uaccess'
    case_end $?

    chown 0:$LP_GROUP /dev/parport0
    chmod 0660 /dev/parport0
    /usr/bin/setfacl -m u:$USER_ID:rw /dev/parport0
    echo "=== acl $(/usr/bin/getfacl -cp /dev/parport0 2>/dev/null | grep "^user:$USER_ID:")"

    # Every line through the controller, beside the idle printer driver.
    run desktop-session $DESKTOP_USER TENVARO_PORTIO_TRACE=/tmp/trace-desktop-session $G session V

    desktop_app desktop-app TERM 0x5A
    # Killed: its port's owner restores, and only its release lets the job through.
    desktop_app desktop-app-sigkill KILL 0xA5

    # A print job under way at start: refused at once, the printer named.
    # One write of 64 KiB, which takes the emulated port seconds: still
    # under way when the program is done (the case shows it before and after).
    yes J | tr -d '\n' | head -c 65536 >/tmp/job
    read -r began _ </proc/uptime
    dd if=/tmp/job of=/dev/lp0 bs=65536 2>/dev/null &
    job=$!
    for _ in $(seq 50); do [ "$(active)" = none ] || break; sleep 0.02; done
    case_begin print-under-way
    echo "active $(active)"
    $DESKTOP_USER timeout 20 $G session X
    code=$?
    echo "active-after $(active)"
    wait $job
    echo "print-job-exit $?"
    read -r ended _ </proc/uptime
    echo "print-job-seconds $began $ended"
    echo "printed 65536 J"
    case_end $code

    # Another program of the user's holding the port beside the printer
    # driver: refused at once, the program named.
    rm -f /tmp/tenvaro-rawclaim
    $DESKTOP_USER $G rawclaim &
    raw=$!
    wait_for /tmp/tenvaro-rawclaim
    echo "=== rawclaim-beside-lp $raw"
    run program-beside-lp $DESKTOP_USER $G session X
    kill -TERM $raw
    wait $raw

    /usr/bin/setfacl -b /dev/parport0
    chmod 0600 /dev/parport0
}

if insmod /modules/lp.ko; then
    session lp-ppdev ppdev L
    session lp-auto auto M
    desktop
    rmmod lp
else
    echo "=== no lp module"
fi

# The device node as Debian's udev rule leaves it: root:lp, mode 0660.
chown 0:$LP_GROUP /dev/parport0
chmod 0660 /dev/parport0
run user-ppdev $G drop $USER_ID $USER_ID -- /bin/env TENVARO_PORTIO=ppdev $G session X
run user-direct $G drop $USER_ID $USER_ID -- /bin/env TENVARO_PORTIO=direct $G session X
run lp-member-ppdev $G drop $USER_ID $USER_ID $LP_GROUP -- \
    /bin/env TENVARO_PORTIO=ppdev TENVARO_PORTIO_TRACE=/tmp/trace-lp-member-ppdev $G session U

run user-auto $G drop $USER_ID $USER_ID -- /bin/env TENVARO_PORTIO=auto $G session X

# Control bit 5 reverses the data lines; it must never get through ppdev.
run ppdev-direction-bit env TENVARO_PORTIO=ppdev $G guard

# The device vanishes under a running controller.
run ppdev-device-gone env TENVARO_PORTIO=ppdev $G gone

# ---- The real program, Qt and all, on ppdev ----

# show_status PID [PREFIX]: who the process runs as, and with which
# privileges, each line under PREFIX ("status: " unless given).
show_status() {
    grep -E '^(Uid|Gid|CapPrm|CapEff|CapBnd|NoNewPrivs):' /proc/$1/status |
        while IFS= read -r line; do echo "${2:-status: }$line"; done
}

# app_end PID SIGNAL: a marker, then sends SIGNAL, waits for the program and
# its port's owner (which puts the port back after SIGKILL) and shows their output;
# then a marker, and the port must be free to claim again.
app_end() {
    mark signal $case_name
    kill -$2 $1
    app_wait $1
    code=$app_code
    [ -z "$guard" ] || wait_ended $guard || echo "guard $guard still runs"
    prefixed "stdout: " /tmp/app-$case_name.out
    prefixed "stderr: " /tmp/app-$case_name.err
    mark gone $case_name
    TENVARO_PORTIO=ppdev timeout 20 $G claim
    echo "claim-exit $?"
    case_end $code
}

# app_case NAME SIGNAL DATA [second] [MODE] [sudo]: Tenvaro finds DATA on
# the data lines, gets SIGNAL once its window is up and must put the port
# back. With "second", another Tenvaro is started before that and must be
# refused. MODE is the way to the port (ppdev unless given). With "sudo" (and
# always under direct) it is started through sudo, and who it runs as once
# its window is up is shown ("status: Uid: ..."). After the program, a
# marker, then the port must be free to claim again.
app_case() {
    name=$1 signal=$2 data=$3 second=${4:-} mode=${5:-ppdev} sudo=${6:-}
    rm -f /tmp/trace-$name /tmp/trace-$name-second
    # Direct access is started through sudo, as a user starts it; root
    # logged in directly would rightly be told on stderr that it stays root.
    as_user=
    [ "$mode" != direct ] && [ -z "$sudo" ] || as_user="SUDO_UID=$USER_ID SUDO_GID=$USER_ID"
    case_begin $name 0x378 "$data"
    app_start $name TENVARO_PORTIO=$mode $as_user
    first=$app_pid
    echo "app $first"
    guard="" up=""
    if started /tmp/trace-$name; then
        up=1 guard=$(guard_of $first)
        echo "guard $guard"
    else
        echo "window not up: $(lines_in /tmp/trace-$name) trace lines"
    fi
    [ -z "$up" ] || [ -z "$sudo" ] || show_status $first
    if [ -n "$up" ] && [ -n "$second" ]; then
        app_start $name-second TENVARO_PORTIO=ppdev
        for _ in $(seq 300); do [ -s /tmp/app-$name-second.err ] && break; sleep 0.1; done
        # Its message box waits for a click nobody makes here; a signal
        # dismisses it the same way.
        kill -TERM $app_pid
        app_wait $app_pid
        echo "second-exit $app_code"
        prefixed "second-stderr: " /tmp/app-$name-second.err
        echo "second-trace-lines $(lines_in /tmp/trace-$name-second)"
        echo "first-trace-lines $(lines_in /tmp/trace-$name)"
    fi
    app_end $first $signal
}

app_case app-sigterm TERM 0xA5
app_case app-sigint INT 0x5A
app_case app-sighup HUP 0x3C
app_case app-second TERM 0xC3 second
# SIGKILL: the program cannot restore; its port's owner does, through the same
# backend.
app_case app-sigkill KILL 0x96
# Through sudo on ppdev: root goes once the port is claimed.
app_case app-ppdev-sudo TERM 0x4B "" ppdev sudo
app_case app-direct-sigkill KILL 0xB4 "" direct

# Crash signals: the program restores the port from its handler and dies of
# the signal.
app_case app-ppdev-sigsegv SEGV 0x69 "" ppdev
app_case app-ppdev-sigabrt ABRT 0x81 "" ppdev
app_case app-direct-sigsegv SEGV 0x7E "" direct
app_case app-direct-sigabrt ABRT 0x18 "" direct

# ---- Least privilege and lock files between users ----

# Tenvaro on direct access, started through sudo: once the window is up it
# must run as the user, with no capability, and still put the port back.
rm -f /tmp/trace-app-direct-drops-root
echo "=== user $USER_ID"
case_begin app-direct-drops-root 0x378 0x69
app_start app-direct-drops-root SUDO_UID=$USER_ID SUDO_GID=$USER_ID TENVARO_PORTIO=direct
guard=
if started /tmp/trace-app-direct-drops-root; then
    show_status $app_pid
    guard=$(guard_of $app_pid)
    show_status $guard "guard-status: "
else
    echo "window not up: $(lines_in /tmp/trace-app-direct-drops-root) trace lines"
fi
kill -TERM $app_pid
app_wait $app_pid
[ -z "$guard" ] || wait_ended $guard || echo "guard $guard still runs"
prefixed "stdout: " /tmp/app-app-direct-drops-root.out
prefixed "stderr: " /tmp/app-app-direct-drops-root.err
case_end $app_code

# ---- A user without the port holds every lock file it can open ----

# Another local user (not in group lp, not given the device) holds a flock
# on every file it can open under /run/tenvaro (the world-readable locks
# older packages made at boot among them), on one it tries to make there, and
# on the device if it can: the seat's user (the device's ACL gives it the
# port, as udev's uaccess does) and root still drive the port, with the
# guest's controller, the real Tenvaro and tenvaro-lines.
for base in 378 278 3BC; do
    : >/run/tenvaro/tenvaro-$base.lock
    chmod 0644 /run/tenvaro/tenvaro-$base.lock
done
/usr/bin/setfacl -m u:$USER_ID:rw /dev/parport0
rm -f /tmp/tenvaro-squatting
$G drop $OTHER_ID $OTHER_ID -- $G squatall /run/tenvaro /dev/parport0 >/tmp/squatter.out 2>&1 &
squatter=$!
wait_for /tmp/tenvaro-squatting
case_begin squat-setup
cat /tmp/squatter.out
case_end 0

run squat-seat-session $DESKTOP_USER TENVARO_PORTIO_TRACE=/tmp/trace-squat-seat-session $G session S

# squat_lines NAME WHO... : ARGS...: tenvaro-lines ARGS run through WHO (a
# command's words ending in env and its variables), on the port with 0xA5
# on its data lines.
squat_lines() {
    name=$1
    shift
    who=
    while [ "$1" != : ]; do
        who="$who $1"
        shift
    done
    shift
    case_begin $name 0x378 0xA5
    $who timeout 20 /app/tenvaro-lines "$@" >/tmp/lines-$name.out 2>/tmp/lines-$name.err
    code=$?
    prefixed "stdout: " /tmp/lines-$name.out
    prefixed "stderr: " /tmp/lines-$name.err
    case_end $code
}

# The real program as the seat's user: up, then ended by SIGTERM.
rm -f /tmp/trace-squat-seat-app
case_begin squat-seat-app 0x378 0x3C
$DESKTOP_USER QT_QPA_PLATFORM=offscreen TENVARO_PORTIO_TRACE=/tmp/trace-squat-seat-app $A \
    >/tmp/app-squat-seat-app.out 2>/tmp/app-squat-seat-app.err &
app_pid=$!
guard=
if started /tmp/trace-squat-seat-app; then
    echo "window up"
    guard=$(guard_of $app_pid)
else
    echo "window not up: $(lines_in /tmp/trace-squat-seat-app) trace lines"
fi
kill -TERM $app_pid
app_wait $app_pid
code=$app_code
[ -z "$guard" ] || wait_ended $guard || echo "guard $guard still runs"
prefixed "stdout: " /tmp/app-squat-seat-app.out
prefixed "stderr: " /tmp/app-squat-seat-app.err
case_end $code

if [ -x /app/tenvaro-lines ]; then
    squat_lines squat-seat-lines $DESKTOP_USER : set --for 100ms D0=0 D1=1
    squat_lines squat-root-lines-direct /bin/env TENVARO_PORTIO=direct XDG_RUNTIME_DIR=/run/user/0 HOME=/root : \
        set --for 100ms D0=0 D1=1
fi
run squat-root-session env TENVARO_PORTIO=ppdev $G session Q
run squat-root-direct env TENVARO_PORTIO=direct $G session R

# Without ppdev there is no device to claim: root's direct access takes
# root's own lock (replacing the world-readable file the other user holds),
# and a user given CAP_SYS_RAWIO is refused, since only root reaches the port.
if rmmod ppdev; then
    run squat-root-nodevice env TENVARO_PORTIO=direct $G session N
    echo "=== root-lock $(stat -c '%u-%a' /run/tenvaro/tenvaro-378.lock)"
    run squat-cap-nodevice $G rawio $USER_ID $USER_ID -- /bin/env TENVARO_PORTIO=direct $G claim
    insmod /modules/ppdev.ko || echo "insmod ppdev failed" >/dev/ttyS0
    for _ in $(seq 50); do [ -e /dev/parport0 ] && break; sleep 0.1; done
else
    echo "=== no-rmmod ppdev"
fi
chown 0:$LP_GROUP /dev/parport0
chmod 0660 /dev/parport0
/usr/bin/setfacl -b /dev/parport0
kill -TERM $squatter
wait $squatter
echo "=== squatter-exit $?"

# A directory another user made at an old lock name (root cannot remove it:
# it holds a file), and files at the private locks' old names in /tmp: two of
# root's Tenvaros on direct access both claim the device, and the second is
# refused at its lock, naming the first.
$G drop $USER_ID $USER_ID -- /bin/mkdir -p /run/lock/tenvaro-378.lock/keep
$G drop $USER_ID $USER_ID -- /bin/touch /tmp/tenvaro-378-0.lock /tmp/tenvaro-378-0
rm -f /tmp/tenvaro-holding
TENVARO_PORTIO=direct $G hold >/tmp/holder-direct.out 2>&1 &
holder=$!
wait_for /tmp/tenvaro-holding
echo "=== direct-holder $holder"
run lock-dir-planted env TENVARO_PORTIO=direct $G claim
kill -TERM $holder
wait $holder

# While root's Tenvaro holds the port, another user's (in group lp) is
# refused naming it: users see each other through the device's lock.
rm -f /tmp/tenvaro-holding
TENVARO_PORTIO=ppdev $G hold >/tmp/holder-root.out 2>&1 &
holder=$!
wait_for /tmp/tenvaro-holding
echo "=== root-holder $holder"
run user-while-root-holds $G drop $USER_ID $USER_ID $LP_GROUP -- \
    /bin/env TENVARO_PORTIO=ppdev XDG_RUNTIME_DIR=/run/user/$USER_ID $G claim
kill -TERM $holder
wait $holder

# ---- One lock per port for everyone; direct access and what it reaches ----

# Two users of group lp, each running a copy given CAP_SYS_RAWIO, on one
# port: the first drives it directly, the second is refused naming it, since
# both lock and claim the port's one device. A user with the capability who
# may not open the device is refused: direct access follows the device.
rm -f /tmp/tenvaro-holding
$G rawio $USER_ID $LP_GROUP -- /bin/env TENVARO_PORTIO=direct $G hold >/tmp/holder-cap.out 2>&1 &
holder=$!
wait_for /tmp/tenvaro-holding
echo "=== cap-holder $holder"
run cap-second-user $G rawio $OTHER_ID $LP_GROUP -- /bin/env TENVARO_PORTIO=direct $G claim
run cap-without-device $G rawio $OTHER_ID $OTHER_ID -- /bin/env TENVARO_PORTIO=direct $G claim
kill -TERM $holder
wait $holder
echo "=== cap-holder-exit $?"

# A user in group lp holds the port through ppdev with a program of its own:
# root's explicit direct access is refused naming it, and writes nothing.
rm -f /tmp/tenvaro-rawclaim
$G drop $USER_ID $USER_ID $LP_GROUP -- $G rawclaim &
raw=$!
wait_for /tmp/tenvaro-rawclaim
echo "=== user-rawclaim $raw"
run root-direct-while-user-ppdev env TENVARO_PORTIO=direct $G claim
kill -TERM $raw
wait $raw

# tenvaro-pins --direct through sudo, handed a plugin of the user's on Qt's
# command line: Qt loads it in the window's process, which holds no I/O
# permission (a small reader process without Qt does), so nothing it tries
# reaches the port.
rm -f /tmp/portwriter-loaded
case_begin pins-direct-plugin 0x378 0x5A
env SUDO_UID=$USER_ID SUDO_GID=$USER_ID HOME=/root XDG_RUNTIME_DIR=/run/user/0 \
    timeout 20 /app/tenvaro-pins --direct -platformpluginpath /plugins -platform portwriter >/tmp/pins.out 2>&1
code=$?
echo "plugin-loaded $(cat /tmp/portwriter-loaded 2>/dev/null)"
prefixed "pins: " /tmp/pins.out
case_end $code

# Tenvaro through sudo, and run by another user with CAP_SYS_RAWIO as a
# copy given it by setcap would be, each handed a plugin of the user's through
# Qt's variables: Qt loads it in the window's process, which never held the
# port (its owner does), so nothing it tries reaches the port, nor anything
# the process it leaves behind tries, while root's tenvaro-lines drives the
# port right after.
plugin_case() {
    name=$1
    shift
    rm -f /tmp/portwriter-loaded /tmp/portwriter-child
    case_begin "$name" 0x378 0x5A 0x37A 0xE4
    "$@" /bin/env QT_QPA_PLATFORM=portwriter QT_QPA_PLATFORM_PLUGIN_PATH=/plugins TENVARO_PORTIO=direct \
        HOME=/tmp XDG_RUNTIME_DIR=/tmp timeout 20 /app/Tenvaro >/tmp/app-"$name".out 2>&1
    code=$?
    echo "plugin-loaded $(cat /tmp/portwriter-loaded 2>/dev/null)"
    child=$(cat /tmp/portwriter-child 2>/dev/null)
    echo "plugin-child $child"
    prefixed "app: " /tmp/app-"$name".out
    case_end $code
    if [ -x /app/tenvaro-lines ]; then
        case_begin "$name-then-lines" 0x378 0x00
        [ -n "$child" ] && [ -e "/proc/$child" ] && echo "child-running $child"
        env TENVARO_PORTIO=direct /app/tenvaro-lines set --for 1s DATA=0x3C
        case_end $?
    fi
}
if [ -f /plugins/libportwriter.so ] || ls /plugins/*.so >/dev/null 2>&1; then
    plugin_case app-sudo-plugin env SUDO_UID=$USER_ID SUDO_GID=$USER_ID
    plugin_case app-capability-plugin $G rawio $OTHER_ID $OTHER_ID --
fi

# ---- tenvaro-lines: set, pulse and get through ppdev and direct ----

# lines_case NAME MODE DATA COMMAND...: tenvaro-lines finds DATA on the data
# lines (- puts nothing) and runs COMMAND, traced to /tmp/trace-NAME; its
# output is reported ("stdout: ", "stderr: "). Direct access is started
# through sudo, as a user would start it.
lines_case() {
    name=$1 mode=$2 data=$3
    shift 3
    rm -f /tmp/trace-$name
    as_user=
    [ "$mode" != direct ] || as_user="SUDO_UID=$USER_ID SUDO_GID=$USER_ID"
    if [ "$data" = - ]; then case_begin $name; else case_begin $name 0x378 $data; fi
    # shellcheck disable=SC2086 # as_user: none or two words
    env XDG_RUNTIME_DIR=/run/user/0 HOME=/root TENVARO_PORTIO=$mode TENVARO_PORTIO_TRACE=/tmp/trace-$name $as_user \
        timeout 20 /app/tenvaro-lines "$@" >/tmp/lines-$name.out 2>/tmp/lines-$name.err
    code=$?
    prefixed "stdout: " /tmp/lines-$name.out
    prefixed "stderr: " /tmp/lines-$name.err
    case_end $code
}

if [ -x /app/tenvaro-lines ]; then
    for mode in ppdev direct; do
        lines_case lines-set-$mode $mode 0xA5 set --for 100ms D0=0 D1=1
        lines_case lines-pulse-$mode $mode 0x96 pulse D7 5ms
        lines_case lines-get-$mode $mode 0x3C get
    done
    lines_case lines-list ppdev - list
    # While another program of ours holds the port (the guest's holder takes
    # the lock as Tenvaro does): refused at once, naming it, nothing written.
    rm -f /tmp/tenvaro-holding
    TENVARO_PORTIO=ppdev $G hold >/tmp/holder-lines.out 2>&1 &
    holder=$!
    wait_for /tmp/tenvaro-holding
    echo "=== lines-holder $holder"
    lines_case lines-second-ppdev ppdev - set D0=1
    kill -TERM $holder
    wait $holder
fi

mark cases-done # the benchmark's accesses after it need no checking
for mode in ppdev direct; do
    echo "=== bench $mode"
    TENVARO_PORTIO=$mode timeout 60 $G bench
done
if [ -x /app/lines_bench ]; then
    echo "=== lines-bench ppdev"
    TENVARO_PORTIO=ppdev XDG_RUNTIME_DIR=/run/user/0 timeout 100 /app/lines_bench 2000 0 environment
fi

power_off
