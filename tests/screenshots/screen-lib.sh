# shellcheck shell=sh
# What the screenshot scripts share: running themselves again inside an
# Xvfb of their own, a scratch directory with a simulated port that the exit
# clears away, and pictures taken once the window has stopped changing.
# Sourced by each script; it sets BUILD, OUT and SCRATCH for it.

fail() { echo "FAILED: $*" >&2; exit 1; }

# inside_xvfb SIZE SCRIPT ARGS...: the first call starts SCRIPT again inside
# a fresh Xvfb of SIZE (WIDTHxHEIGHT) and never returns; inside, sets BUILD
# and OUT from the script's BUILD_DIR and OUTPUT_DIR. -noreset keeps the
# server from starting anew when its last client leaves (a probe that asked
# whether the window manager is up).
inside_xvfb() {
    size=$1
    script=$2
    shift 2
    if [ "${1:-}" != "--inside-x" ]; then
        BUILD=$(cd "$1" && pwd)
        mkdir -p "$2"
        OUT=$(cd "$2" && pwd)
        exec xvfb-run -a -s "-screen 0 ${size}x24 -noreset" sh "$script" --inside-x "$BUILD" "$OUT"
    fi
    BUILD=$2
    OUT=$3
}

# A scratch directory for the session's runtime files and the simulated
# port; at exit the processes listed in PIDS (and the process group GROUP,
# when set) are ended and the directory removed.
start_scratch() {
    SCRATCH=$(mktemp -d)
    PIDS=""
    GROUP=""
    trap end_scratch EXIT
    export XDG_RUNTIME_DIR="$SCRATCH/runtime"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    export TENVARO_PORTIO=sim
    export TENVARO_PORTIO_SIM="$SCRATCH/port"
}

end_scratch() {
    for pid in $PIDS; do kill "$pid" 2>/dev/null || true; done
    [ -z "$GROUP" ] || kill -- "-$GROUP" 2>/dev/null || true
    rm -rf "$SCRATCH"
}

# settled_picture FILE IMPORT_ARGS...: the picture import takes with those
# arguments, into FILE, once two taken running agree pixel for pixel: a
# window moved, clicked or newly framed is drawn anew a moment later.
settled_picture() {
    file=$1
    shift
    import "$@" "$file"
    i=0
    until import "$@" "$SCRATCH/again.png" &&
        compare -metric AE "$file" "$SCRATCH/again.png" null: 2>/dev/null; do
        i=$((i + 1)); [ $i -le 100 ] || fail "the picture into $file never stopped changing"
        mv "$SCRATCH/again.png" "$file"
    done
    rm -f "$SCRATCH/again.png"
}

# not_flat FILE: a picture of something, not (nearly) one colour.
not_flat() {
    [ "$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation > 0.05]' info:)" = 1 ] ||
        fail "$1 is (nearly) one colour"
}

# A window's place or a control's centre from the window's one home
# (ui/FormGeometry.h), read through the process tests' desktop.py:
# desktop_value 'PYTHON EXPRESSION'.
desktop_value() {
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import desktop; print(eval(sys.argv[2], vars(desktop)))' \
        "$(dirname "$0")/../app" "$1"
}
