#!/bin/sh
# Start-up of Tenvaro against a bare Qt window built alongside it, measured in
# the same run on the same virtual display, the programs started in turn:
# time from exec to the window's first Expose on the X server, peak RSS
# (VmHWM) and resident RSS (VmRSS) once the window is painted. Prints the
# medians and their ratios; it never passes or fails on them. A second
# baseline, the bare window with one caption in Tenvaro's face, shows what
# drawing any text at all costs. EARLIER, another build of Tenvaro (an
# earlier commit's), is started in turn with the others, for a before/after
# comparison within the same run.
#   sh bench/startup.sh [BUILD_DIR] [RUNS] [EARLIER]
set -eu
BUILD=${1:-build}
RUNS=${2:-15}
EARLIER=${3:-}
TENVARO=$BUILD/app/Tenvaro
BARE=$BUILD/bench/bare_window
LABEL=$BUILD/bench/label_window
PROBE=$BUILD/bench/startup_probe
for program in "$TENVARO" "$BARE" "$LABEL" "$PROBE" ${EARLIER:+"$EARLIER"}; do
    [ -x "$program" ] || { echo "build $BUILD first: $program is missing" >&2; exit 1; }
done

WORK=$(mktemp -d)
XVFB=""; WM=""
trap 'kill $WM $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB=$!
while [ ! -s "$WORK/display" ]; do sleep 0.05; done
DISPLAY=:$(cat "$WORK/display")
export DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
WM=$!
until wmctrl -m >/dev/null 2>&1; do sleep 0.05; done
export TENVARO_PORTIO=sim TENVARO_PORTIO_SIM="$WORK/port" XDG_RUNTIME_DIR="$WORK"

# Each line: milliseconds to the shown window, peak kB, resident kB.
: >"$WORK/tenvaro"; : >"$WORK/bare"; : >"$WORK/label"; : >"$WORK/earlier"
i=0
earlier() {
    [ -z "$EARLIER" ] || "$PROBE" Tenvaro "$EARLIER" >>"$WORK/earlier" 2>/dev/null
}
while [ "$i" -lt "$RUNS" ]; do
    # The earlier build goes first every other time, so that neither build
    # always follows the same program.
    [ $((i % 2)) -eq 0 ] || earlier
    "$PROBE" Tenvaro "$TENVARO" >>"$WORK/tenvaro" 2>/dev/null
    [ $((i % 2)) -eq 1 ] || earlier
    "$PROBE" BareWindow "$BARE" >>"$WORK/bare" 2>/dev/null
    "$PROBE" LabelWindow "$LABEL" >>"$WORK/label" 2>/dev/null
    i=$((i + 1))
done

median() { # file column
    cut -d' ' -f"$2" "$1" | sort -n |
        awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'
}
row() { # label column unit
    t=$(median "$WORK/tenvaro" "$2"); b=$(median "$WORK/bare" "$2")
    awk -v l="$1" -v t="$t" -v b="$b" -v u="$3" \
        'BEGIN {printf "%-26s Tenvaro %8.1f %s   bare Qt window %8.1f %s   ratio %.2f\n", l, t, u, b, u, t / b}'
}
caption_row() { # label column unit
    c=$(median "$WORK/label" "$2"); b=$(median "$WORK/bare" "$2"); t=$(median "$WORK/tenvaro" "$2")
    awk -v l="$1" -v c="$c" -v b="$b" -v t="$t" -v u="$3" \
        'BEGIN {printf "%-26s one caption %8.1f %s   ratio to bare %.2f   Tenvaro to it %.2f\n", l, c, u, c / b, t / c}'
}
earlier_row() { # label column unit
    t=$(median "$WORK/tenvaro" "$2"); e=$(median "$WORK/earlier" "$2")
    awk -v l="$1" -v t="$t" -v e="$e" -v u="$3" \
        'BEGIN {printf "%-26s Tenvaro %8.1f %s   earlier build %8.1f %s   ratio %.2f\n", l, t, u, e, u, t / e}'
}
echo "runs: $RUNS each, in turn (medians)"
row "start-up to shown window:" 1 ms
row "peak RSS (VmHWM):" 2 kB
row "steady RSS (VmRSS):" 3 kB
echo "the bare window with one caption in Tenvaro's face:"
caption_row "start-up to shown window:" 1 ms
caption_row "peak RSS (VmHWM):" 2 kB
caption_row "steady RSS (VmRSS):" 3 kB
if [ -n "$EARLIER" ]; then
    echo "against the earlier build $EARLIER:"
    earlier_row "start-up to shown window:" 1 ms
    earlier_row "peak RSS (VmHWM):" 2 kB
    earlier_row "steady RSS (VmRSS):" 3 kB
fi
