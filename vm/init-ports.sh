#!/bin/busybox sh
# The guest's /init on a machine whose ports are not the one port at 0x378
# (see ports.sh; the machine is named on the kernel's command line): loads
# the parport drivers, runs the cases of that machine and powers off. The
# report goes to the second serial port as guest-lib.sh describes; the
# markers go to the unused register (base + 7) of the machine's first port.
# shellcheck shell=dash source=guest-lib.sh
# shellcheck disable=SC2086 # $G, $A and the case variables are split into words on purpose
. /guest-lib.sh
# shellcheck source=ports.sh
. /ports.sh
guest_setup
machine=$(sed -n 's/.*tenvaro\.machine=\([^ ]*\).*/\1/p' /proc/cmdline)
# shellcheck disable=SC2046 # options and bases are words, one each
load_drivers $(machine_driver_options "$machine")
report_to_host

# shellcheck disable=SC2046
set -- $(machine_bases "$machine")
FIRST=$(printf '0x%X' "$1") # as a user writes it: 0x278, 0xD010
markers_at "$1"

echo "=== machine $machine"
for port in /proc/sys/dev/parport/parport*; do
    echo "=== listed ${port##*/} $(cut -f1 "$port/base-addr")"
done

# One port elsewhere than 0x378: with nothing chosen each way drives it,
# saying so in one line; so does each way when it is chosen, by its base or
# by its device, without that line; and the real program with nothing set.
one_port() {
    run default-auto env TENVARO_PORTIO_TRACE=/tmp/trace-default-auto $G session A
    run chosen-ppdev env TENVARO_PORT=$FIRST TENVARO_PORTIO=ppdev TENVARO_PORTIO_TRACE=/tmp/trace-chosen-ppdev \
        $G session P
    run chosen-direct env TENVARO_PORT=$FIRST TENVARO_PORTIO=direct TENVARO_PORTIO_TRACE=/tmp/trace-chosen-direct \
        $G session D
    run device-ppdev env TENVARO_PORT=/dev/parport0 TENVARO_PORTIO=ppdev TENVARO_PORTIO_TRACE=/tmp/trace-device-ppdev \
        $G session N
    # 0x378 asked for by name: explained, with the port that exists.
    run missing-auto env TENVARO_PORT=0x378 $G session X
    run missing-ppdev env TENVARO_PORT=0x378 TENVARO_PORTIO=ppdev $G session X
    run missing-direct env TENVARO_PORT=0x378 TENVARO_PORTIO=direct $G session X
    run default-ppdev env TENVARO_PORTIO=ppdev TENVARO_PORTIO_TRACE=/tmp/trace-default-ppdev $G session Q
    run default-direct env TENVARO_PORTIO=direct TENVARO_PORTIO_TRACE=/tmp/trace-default-direct $G session R

    rm -f /tmp/trace-default-app
    case_begin default-app "$FIRST" 0x3C
    app_start default-app
    echo "app $app_pid"
    started /tmp/trace-default-app || echo "window not up: $(lines_in /tmp/trace-default-app) trace lines"
    kill -TERM $app_pid
    app_wait $app_pid
    prefixed "stdout: " /tmp/app-default-app.out
    prefixed "stderr: " /tmp/app-default-app.err
    case_end $app_code

    # tenvaro-lines with nothing set: the same port, its one line in its own name.
    if [ -x /app/tenvaro-lines ]; then
        case_begin default-lines "$FIRST" 0x3C
        env XDG_RUNTIME_DIR=/run/user/0 HOME=/root timeout 20 /app/tenvaro-lines get \
            >/tmp/lines-default.out 2>/tmp/lines-default.err
        code=$?
        prefixed "stdout: " /tmp/lines-default.out
        prefixed "stderr: " /tmp/lines-default.err
        case_end $code
    fi
}

# The first serial port's base, taken for a parallel port's: the kernel gave
# it to the serial driver, so direct access is refused before it reads or
# writes anything there. The probe writes to that serial port, to show that
# the log would have caught an access.
serial_port() {
    run serial-direct env TENVARO_PORT=0x3F8 TENVARO_PORTIO=direct $G session X
    # A copy given CAP_SYS_RAWIO, run by a user: /proc/ioports shows it no
    # owners, and the parport driver lists no port there, so it is refused
    # too, before the lock only root may take there is looked at.
    run serial-direct-capability $G rawio $USER_ID $USER_ID -- \
        /bin/env TENVARO_PORT=0x3F8 TENVARO_PORTIO=direct $G session X
    run serial-probe sh -c 'echo probe >/dev/ttyS0'
}

# Two ports, a Tenvaro on each (the default one, and the other by its
# device), both ended by SIGTERM; meanwhile a third one on the first port is
# refused. Each port must end as found, untouched by the other program.
two_ports() {
    rm -f /tmp/trace-first /tmp/trace-second
    case_begin two-programs 0x378 0xA5 0x278 0x5A
    app_start first
    first=$app_pid
    started /tmp/trace-first || echo "first window not up"
    app_start second TENVARO_PORT=parport1
    second=$app_pid
    started /tmp/trace-second || echo "second window not up"
    echo "first $first"
    echo "second $second"
    env TENVARO_PORT=parport0 TENVARO_PORTIO=ppdev timeout 20 $G session X >/tmp/third.out 2>&1
    echo "third-exit $?"
    prefixed "third: " /tmp/third.out
    kill -TERM $first
    kill -TERM $second
    app_wait $first
    echo "first-exit $app_code"
    app_wait $second
    echo "second-exit $app_code"
    for who in first second; do
        prefixed "$who-stdout: " /tmp/app-$who.out
        prefixed "$who-stderr: " /tmp/app-$who.err
        prefixed "$who-trace: " /tmp/trace-$who
    done
    mark gone two-programs
    for port in 0x378 0x278; do
        echo "claim $port: $(TENVARO_PORT=$port TENVARO_PORTIO=ppdev timeout 20 $G claim 2>&1)"
    done
    case_end 0
}

# tenvaro-lines check on 0x378 and on 0xD010 with the printer driver on it:
# its report as root, as a user with nothing, and as that user once the
# device's ACL gives them parport0 (as a desktop's seat does); then
# --timing through each way on each port, the port found as DATA says.
check_ports() {
    [ -x /app/tenvaro-lines ] || return 0
    insmod /modules/lp.ko parport=1 || echo "=== no lp module"
    chmod 0600 /dev/parport0 /dev/parport1
    check_case check-root - check --json
    check_case check-text - check
    check_case check-user user check --json
    /usr/bin/setfacl -m u:$USER_ID:rw /dev/parport0
    check_case check-user-acl user check --json
    /usr/bin/setfacl -b /dev/parport0
    check_case check-timing-378 0x378 check --timing D0 --count 200 --json
    check_case check-timing-d010 0xD010 check --timing D0 --count 200 --json
}

# check_case NAME WHO COMMAND...: WHO is - (root), user (the user with no
# privilege) or the port's base (root, the port found with 0x5A on its data
# lines and chosen by TENVARO_PORT); traced to /tmp/trace-NAME.
check_case() {
    name=$1 who=$2
    shift 2
    rm -f /tmp/trace-$name
    as=
    port=
    case $who in
    -) case_begin $name ;;
    user)
        case_begin $name
        as="$G drop $USER_ID $USER_ID --"
        ;;
    *)
        case_begin $name "$who" 0x5A
        port="TENVARO_PORT=$who"
        ;;
    esac
    runtime=/run/user/0
    [ "$who" != user ] || runtime=/run/user/$USER_ID
    # shellcheck disable=SC2086 # as and port: none or several words
    $as /bin/env XDG_RUNTIME_DIR=$runtime HOME=$runtime TENVARO_PORTIO_TRACE=/tmp/trace-$name $port \
        timeout 60 /app/tenvaro-lines "$@" >/tmp/lines-$name.out 2>/tmp/lines-$name.err
    code=$?
    prefixed "stdout: " /tmp/lines-$name.out
    prefixed "stderr: " /tmp/lines-$name.err
    case_end $code
}

case $machine in
twoports) two_ports ;;
checkports) check_ports ;;
only278)
    one_port
    serial_port
    ;;
*) one_port ;;
esac

power_off
