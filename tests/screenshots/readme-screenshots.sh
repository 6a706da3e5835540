#!/bin/sh
# Takes the README's screenshots: Tenvaro and tenvaro-pins side by side on
# one simulated port, under Xvfb with a real window manager so that the
# frames look as on a desktop. Keys pressed in Tenvaro must show up in
# tenvaro-pins' picture, which is checked on the screenshots themselves.
#
#   readme-screenshots.sh BUILD_DIR OUTPUT_DIR
#
# Writes OUTPUT_DIR/tenvaro.png and OUTPUT_DIR/tenvaro-pins.png.
set -eu

# shellcheck source=screen-lib.sh
. "$(dirname "$0")/screen-lib.sh"
inside_xvfb 1400x900 "$0" "$@"
TENVARO=$BUILD/app/Tenvaro
PINS=$BUILD/pins/tenvaro-pins
[ -x "$TENVARO" ] || fail "$TENVARO is not built"
[ -x "$PINS" ] || fail "$PINS is not built"

start_scratch
export QT_QPA_PLATFORM=xcb

openbox --sm-disable >"$SCRATCH/openbox.log" 2>&1 &
PIDS="$PIDS $!"
i=0
until wmctrl -m >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -le 100 ] || fail "the window manager did not start"; sleep 0.1
done

# The first visible top-level window of a process.
window_of() { xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n 1; }

# WINDOW's picture, frame and all, into FILE once it has stopped changing.
window_picture() { settled_picture "$2" -frame -window "$1"; }

# Pixels of the lit-output colour in an image.
lit_pixels() {
    convert "$1" -fill black +opaque '#FFC41A' -fill white -opaque '#FFC41A' -format '%[fx:round(mean*w*h)]' info:
}

"$TENVARO" >"$SCRATCH/tenvaro.log" 2>&1 &
TENVARO_PID=$!
PIDS="$PIDS $TENVARO_PID"
TENVARO_WINDOW=$(window_of $TENVARO_PID)
[ -n "$TENVARO_WINDOW" ] || { cat "$SCRATCH/tenvaro.log"; fail "Tenvaro showed no window"; }

"$PINS" >"$SCRATCH/pins.log" 2>&1 &
PINS_PID=$!
PIDS="$PIDS $PINS_PID"
PINS_WINDOW=$(window_of $PINS_PID)
[ -n "$PINS_WINDOW" ] || { cat "$SCRATCH/pins.log"; fail "tenvaro-pins showed no window"; }
# Beside Tenvaro (which always opens at the same place, ui/FormGeometry.h), not over it.
xdotool windowmove --sync "$PINS_WINDOW" 680 40
window_picture "$PINS_WINDOW" "$SCRATCH/pins-before.png"
before=$(lit_pixels "$SCRATCH/pins-before.png")

# D0, D3 and D6 checked by keyboard (the focus starts on D0), INIT by mouse.
xdotool windowactivate --sync "$TENVARO_WINDOW"
xdotool key --delay 50 space Tab Tab Tab space Tab Tab Tab space
# INIT's point from the window's geometry, as the process tests click it.
INIT_AT=$(desktop_value '"%d %d" % CONTROL_CENTRES["INIT"]')
# shellcheck disable=SC2086 # two numbers, split on purpose
xdotool mousemove --window "$TENVARO_WINDOW" $INIT_AT click 1
i=0
until [ "$(od -An -tx1 "$TENVARO_PORTIO_SIM" | tr -d ' \n')" = "497f0f" ]; do
    i=$((i + 1)); [ $i -le 50 ] || fail "Tenvaro did not set D0, D3, D6 and INIT: $(od -An -tx1 "$TENVARO_PORTIO_SIM")"
    sleep 0.1
done

window_picture "$TENVARO_WINDOW" "$OUT/tenvaro.png"
not_flat "$OUT/tenvaro.png"
# Four more pins lit (2, 5, 8 and 16) than before the keys were pressed,
# once tenvaro-pins has read the port again.
i=0
while :; do
    window_picture "$PINS_WINDOW" "$OUT/tenvaro-pins.png"
    after=$(lit_pixels "$OUT/tenvaro-pins.png")
    [ "$after" -le $((before + 4 * 400)) ] || break
    i=$((i + 1)); [ $i -le 50 ] ||
        fail "tenvaro-pins did not light the pins Tenvaro set ($before lit pixels before, $after after)"
done
not_flat "$OUT/tenvaro-pins.png"
echo "PASSED: screenshots in $OUT ($before lit pixels before the keys, $after after)"
