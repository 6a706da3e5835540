#!/bin/sh
# Takes the picture of Tenvaro's window under mutter, GNOME's window manager,
# in its X11 mode (the frame GNOME users see: a close box only, at the
# window's own place),
# under Xvfb, and checks the frame's place on the way.
#
#   mutter-screenshot.sh BUILD_DIR OUTPUT_DIR
#
# Writes OUTPUT_DIR/tenvaro-mutter.png.
set -eu

# shellcheck source=screen-lib.sh
. "$(dirname "$0")/screen-lib.sh"
inside_xvfb 1024x768 "$0" "$@"
TENVARO=$BUILD/app/Tenvaro
[ -x "$TENVARO" ] || fail "$TENVARO is not built"

start_scratch
# A platform left to the program, as on a desktop.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# On a session bus and in a home of its own (no settings of the user read or
# written), as a process group the cleanup ends whole.
mkdir -m 0700 "$SCRATCH/home"
HOME=$SCRATCH/home XDG_RUNTIME_DIR=$SCRATCH/home GSETTINGS_BACKEND=memory \
    setsid dbus-run-session -- mutter --x11 --replace --sm-disable >"$SCRATCH/mutter.log" 2>&1 &
GROUP=$!
i=0
until wmctrl -m 2>/dev/null | grep -qx 'Name: Mutter'; do
    i=$((i + 1)); [ $i -le 100 ] || { cat "$SCRATCH/mutter.log"; fail "mutter did not start"; }
    sleep 0.1
done

"$TENVARO" >"$SCRATCH/tenvaro.log" 2>&1 &
PIDS="$PIDS $!"
WINDOW=$(xdotool search --sync --onlyvisible --pid $! 2>/dev/null | head -n 1)
[ -n "$WINDOW" ] || { cat "$SCRATCH/tenvaro.log"; fail "Tenvaro showed no window"; }

# The visible frame: the client's place less mutter's frame extents, once
# mutter has framed the window and focused it (an unfocused frame shows its
# close box faintly).
frame=""
i=0
until [ -n "$frame" ]; do
    i=$((i + 1)); [ $i -le 100 ] || fail "mutter did not frame and focus Tenvaro's window"
    sleep 0.1
    xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED || continue
    extents=$(xprop -id "$WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    # shellcheck disable=SC2086 # four numbers
    set -- $extents
    [ $# -eq 4 ] || continue
    eval "$(xwininfo -id "$WINDOW" |
        sed -n 's/ *Absolute upper-left X: *\(.*\)/x=\1/p; s/ *Absolute upper-left Y: *\(.*\)/y=\1/p;
                s/ *Width: *\(.*\)/w=\1/p; s/ *Height: *\(.*\)/h=\1/p')"
    # shellcheck disable=SC2154 # w, h, x and y come from the eval above
    frame="$((w + $1 + $2))x$((h + $3 + $4))+$((x - $1))+$((y - $3))"
done
# The window's own place, from its one home (ui/FormGeometry.h) through desktop.py.
place=$(desktop_value '"+%d+%d" % WINDOW_POSITION')
case $frame in
*"$place") ;;
*) fail "mutter put the frame at $frame, not at $place" ;;
esac

# Taken once two pictures running agree: the frame is then painted.
settled_picture "$OUT/tenvaro-mutter.png" -window root -crop "$frame" +repage
not_flat "$OUT/tenvaro-mutter.png"
echo "PASSED: $OUT/tenvaro-mutter.png, the frame at $frame"
