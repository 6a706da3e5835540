#!/bin/busybox sh
# The guest's /init on a machine whose ports are not the one port at 0x378
# (see ports.sh; the machine is named on the kernel's command line): loads
# the parport drivers, runs the cases of that machine and powers off. The
# report goes to the second serial port in the blocks init.sh uses; the
# markers go to the unused register (base + 7) of the machine's first port.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /tmp /run/lock /run/user/0 /root
chmod 1777 /tmp /run/lock
chmod 0700 /run/user/0
. /ports.sh
machine=$(sed -n 's/.*tenvaro\.machine=\([^ ]*\).*/\1/p' /proc/cmdline)
insmod /modules/parport.ko
insmod /modules/parport_pc.ko $(machine_driver_options "$machine")
insmod /modules/ppdev.ko

stty -F /dev/ttyS1 raw -echo 2>/dev/null
exec >/dev/ttyS1 2>&1

G=/bin/tenvaro-vmguest
A=/app/Tenvaro
set -- $(machine_bases "$machine")
FIRST=$(printf '0x%X' "$1") # as a user writes it: 0x278, 0xD010
MARK_AT=$(($1 + 7))
APP_STARTED=28 # trace lines: the registers read and driven low, then twelve lines set low

echo "=== machine $machine"
for port in /proc/sys/dev/parport/parport*; do
    echo "=== listed ${port##*/} $(cut -f1 "$port/base-addr")"
done

mark() { $G poke $MARK_AT $(($1)) >/dev/null; }

# run N NAME COMMAND...: one case between its markers, under a timeout.
run() {
    n=$1 name=$2
    shift 2
    echo "=== case $n $name"
    mark 0x10+$n
    timeout 20 "$@"
    code=$?
    mark 0x30+$n
    echo "=== end $n $code"
    if [ -s /tmp/trace-$n ]; then
        echo "=== trace $n"
        cat /tmp/trace-$n
        echo "=== end trace $n"
    fi
}

lines_in() { # FILE
    if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi
}

wait_lines() { # FILE COUNT: up to 30 s
    for _ in $(seq 300); do [ "$(lines_in "$1")" -ge "$2" ] && return 0; sleep 0.1; done
    return 1
}

prefixed() { # PREFIX FILE
    while IFS= read -r line; do echo "$1$line"; done <"$2"
}

# One port elsewhere than 0x378: the default explains and lists it, then
# each way drives it when it is chosen, by its base or by its device.
one_port() {
    run 1 default-auto env TENVARO_PORTIO_TRACE=/tmp/trace-1 $G session X
    run 2 chosen-ppdev env TENVARO_PORT=$FIRST TENVARO_PORTIO=ppdev TENVARO_PORTIO_TRACE=/tmp/trace-2 $G session P
    run 3 chosen-direct env TENVARO_PORT=$FIRST TENVARO_PORTIO=direct TENVARO_PORTIO_TRACE=/tmp/trace-3 $G session D
    run 4 device-ppdev env TENVARO_PORT=/dev/parport0 TENVARO_PORTIO=ppdev TENVARO_PORTIO_TRACE=/tmp/trace-4 \
        $G session N
    run 5 default-ppdev env TENVARO_PORTIO=ppdev $G session X
    run 6 default-direct env TENVARO_PORTIO=direct $G session X
}

# app_start NAME PORT: the real program in the background on PORT (empty:
# the default), traced to /tmp/trace-NAME. Sets app_pid.
app_start() {
    env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/run/user/0 HOME=/root ${2:+TENVARO_PORT=$2} \
        TENVARO_PORTIO_TRACE=/tmp/trace-$1 $A >/tmp/app-$1.out 2>/tmp/app-$1.err &
    app_pid=$!
}

# app_wait PID: sets app_code, killing the program first if it has not
# ended within 20 s (so a hang shows as 137).
app_wait() {
    (sleep 20; kill -KILL "$1" 2>/dev/null) &
    dog=$!
    wait "$1"
    app_code=$?
    kill $dog 2>/dev/null
}

# Two ports, a Tenvaro on each (the default one, and the other by its
# device), both ended by SIGTERM; meanwhile a third one on the first port is
# refused. Each port must end as found, untouched by the other program.
two_ports() {
    $G poke 0x378 0xA5 >/dev/null
    $G poke 0x278 0x5A >/dev/null
    rm -f /tmp/trace-first /tmp/trace-second
    echo "=== case 1 two-programs"
    mark 0x11
    app_start first ""
    first=$app_pid
    wait_lines /tmp/trace-first $APP_STARTED || echo "first window not up"
    app_start second parport1
    second=$app_pid
    wait_lines /tmp/trace-second $APP_STARTED || echo "second window not up"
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
    mark 0x51
    for port in 0x378 0x278; do
        echo "claim $port: $(TENVARO_PORT=$port TENVARO_PORTIO=ppdev timeout 20 $G claim 2>&1)"
    done
    mark 0x31
    echo "=== end 1 0"
}

case $machine in
twoports) two_ports ;;
*) one_port ;;
esac

echo "=== done"
sync
sleep 0.5 # let the serial port drain before the machine stops
poweroff -f
