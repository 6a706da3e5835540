"""A virtual X desktop and a Tenvaro process on it, driven as a user would;
what every process test shares.

Xvfb with openbox as the window manager (or icewm or mutter, GNOME's window
manager in its X11 mode, for the checks that compare window managers);
xdotool and wmctrl for the mouse, the keyboard and the close box; a
headless weston for the Wayland platform, and a weston nested in Xvfb with
Xwayland (NestedWeston) for a Wayland desktop that also has an X display. The program runs
on the simulated port with a trace, so every port access can be checked
afterwards: the port as found, the trace of the start and of the restore,
and assertRestored live here, with the port's owner process the program starts
(Run.owner_pid) and the line it says when it restores.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

TENVARO = os.environ.get("TENVARO_BIN", "../../build/app/Tenvaro")
FAULTS = os.environ.get("TENVARO_FAULTS_BIN", "../../build/app/faults/Tenvaro")
PINS = os.environ.get("TENVARO_PINS_BIN", "../../build/pins/tenvaro-pins")
# The simulated port's data, status and control bytes as every run finds
# them: high and low bits mixed, control's upper four set, so a restore that
# misses a bit shows.
FOUND = (0x5A, 0x7F, 0xE4)
# Data and control once the window has brought all twelve lines low (the
# last writes of start_trace).
ALL_LOW = (0x00, 0x0B)

# The window's geometry, read from its one home in the source tree (the
# package's own tests run from a copy of the source, so it is there too).
FORM_GEOMETRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "FormGeometry.h")


def _form_geometry(path=FORM_GEOMETRY):
    with open(path, encoding="utf-8") as header:
        text = header.read()
    numbers = {name: int(value) for name, value in re.findall(r"\bk(\w+) = (\d+);", text)}
    places = {name: (parent, int(left), int(top), int(width), int(height)) for name, parent, left, top, width, height
              in re.findall(r'\{"(\w+)", "(\w+)", (\d+), (\d+), (\d+), (\d+)\}', text)}
    return numbers, places


_NUMBERS, PLACES = _form_geometry()
# The client area's size and where the window opens.
CLIENT_SIZE = (_NUMBERS["ClientWidth"], _NUMBERS["ClientHeight"])
WINDOW_POSITION = (_NUMBERS["Left"], _NUMBERS["Top"])


def client_rect(control):
    """A control's (left, top, width, height) in the client area."""
    parent, left, top, width, height = PLACES[control]
    if parent in PLACES:
        left += PLACES[parent][1]
        top += PLACES[parent][2]
    return left, top, width, height


# Where a click lands in each control, from its left edge: on a check box's
# or a radio button's indicator, otherwise in the middle; always halfway down.
INDICATOR_OFFSET = {"DataGroup": 8, "CtrlGroup": 6}


def control_centre(control):
    left, top, width, height = client_rect(control)
    return left + INDICATOR_OFFSET.get(PLACES[control][0], width // 2), top + height // 2


# Every control a user clicks: all but the two group boxes (the parents).
CONTROL_CENTRES = {name: control_centre(name) for name in PLACES
                   if name not in {place[0] for place in PLACES.values()}}


# How each window manager the tests use is started: without a session
# manager, which would otherwise ask it to take part in the session; mutter
# on a session bus of its own.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "icewm": ["icewm"],
    "mutter": ["dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"],
}


def start_xvfb():
    """A new Xvfb and its display name. -noreset: an X server starts itself
    anew whenever its last client leaves, and refuses whoever connects
    meanwhile; on a loaded machine a window manager starting just as the
    test's first probe leaves met that and ended."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def end_group(process):
    """Ends a process started as a group of its own, with whatever it started."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


class Desktop:
    """Xvfb plus a window manager (openbox unless `wm` names another of
    WINDOW_MANAGERS); stop() ends both. The window manager gets a home of
    its own, so that it neither reads nor writes the user's settings."""

    def __init__(self, wm="openbox"):
        self.xvfb, self.display = start_xvfb()
        self.runs = []  # the programs started on it (Run), whose answers to input are waited for
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.home = tempfile.mkdtemp(prefix="tenvaro-wm-")
        wm_env = {name: value for name, value in self.env.items()
                  if name not in ("SESSION_MANAGER", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME")}
        wm_env.update(HOME=self.home, XDG_RUNTIME_DIR=self.home, GSETTINGS_BACKEND="memory")
        log = os.path.join(self.home, "wm.log")
        with open(log, "w") as output:
            self.wm = subprocess.Popen(WINDOW_MANAGERS[wm], env=wm_env, start_new_session=True,
                                       stdout=output, stderr=subprocess.STDOUT)
        try:
            self._wait_for(lambda: self.run("wmctrl", "-m").returncode == 0 or self.wm.poll() is not None,
                           "the window manager", timeout=30)
            if self.wm.poll() is not None:
                with open(log, errors="replace") as f:
                    xvfb = "running" if self.xvfb.poll() is None else f"ended ({self.xvfb.returncode})"
                    raise AssertionError(f"{wm} ended ({self.wm.returncode}), Xvfb {self.display} {xvfb}: "
                                         f"{f.read()[-2000:]}")
            self._wait_until_managing()
        except AssertionError:
            self.stop()
            raise

    PROBE = "tenvaro-probe"
    PROBE_WAIT = 5

    def _wait_until_managing(self, timeout=30):
        """A window manager answers `wmctrl -m` once it has taken the
        screen, which can be well before it manages new windows as a running
        one: openbox frames a window mapped meanwhile as one it found at
        start, and never focuses it. A window of the harness's own, framed
        and focused, says the window manager runs; one mapped too early is
        never focused, so each probe has a few seconds before a new one
        takes its place. The last is closed before any program starts."""
        deadline = time.monotonic() + timeout
        while True:
            probe = subprocess.Popen(["xmessage", "-name", self.PROBE, self.PROBE], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                focused = self._probe_focused(min(self.PROBE_WAIT, deadline - time.monotonic()))
            finally:
                probe.terminate()
                probe.wait()
            self._wait_for(lambda: not self._search("--classname", f"^{self.PROBE}$"),
                           "the window manager's probe window to go")
            if focused:
                return
            if time.monotonic() >= deadline:
                raise AssertionError(f"the window manager focused no new window in {timeout} s")

    def _probe_focused(self, seconds):
        try:
            self._wait_for(lambda: self._settled(self._search("--classname", f"^{self.PROBE}$") or ["none"]),
                           "the window manager to focus its probe window", timeout=max(seconds, 0))
            return True
        except AssertionError:
            return False

    def stop(self):
        end_group(self.wm)
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def kill_server(self):
        self.xvfb.kill()
        self.xvfb.wait()

    def run(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=20)

    def run_bytes(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, timeout=20, check=True).stdout

    def windows(self, program="Tenvaro", pid=None):
        """The shown windows a program made, found by what the program sets
        itself: its WM_CLASS, or with `pid` its _NET_WM_PID. Not by title: a
        window manager may give its frames the client's title (mutter 48
        draws them in a client of its own)."""
        criteria = ["--pid", str(pid)] if pid is not None else ["--class", f"^{re.escape(program)}$"]
        return self._search(*criteria)

    def titled(self, title):
        """The shown windows whose title is `title`, whoever made them."""
        return self._search("--name", f"^{re.escape(title)}$")

    def _search(self, *criteria):
        result = self.run("xdotool", "search", "--onlyvisible", *criteria)
        return [line for line in result.stdout.split() if line]

    def wait_for_windows(self, count=1, program="Tenvaro", pid=None, timeout=15):
        self._wait_for(lambda: len(self.windows(program, pid)) >= count and self._settled(self.windows(program, pid)),
                       f"{count} window(s) of {program if pid is None else pid}, framed and one of them focused",
                       timeout)
        return self.windows(program, pid)

    def _settled(self, windows):
        """The window manager has framed every one of `windows` (its frame
        extents are set, so the window has its place) and focused one."""
        active = self.run("xdotool", "getactivewindow").stdout.strip()
        return active in windows and all(
            "_NET_FRAME_EXTENTS(CARDINAL)" in self.run("xprop", "-id", w, "_NET_FRAME_EXTENTS").stdout
            for w in windows)

    def picture(self, window):
        """The window's pixels, as raw RGB."""
        return self.run_bytes("import", "-window", window, "rgb:-")

    def settled_picture(self, window, timeout=15):
        """The window's pixels once something is drawn in it (more than one
        colour) and two pictures running agree: shown is not yet drawn, and
        a slow program draws its first frame well after."""
        shots = [None]

        def settled():
            shots.append(self.picture(window))
            return shots[-1] == shots[-2] and len({shots[-1][i:i + 3] for i in range(0, len(shots[-1]), 3)}) > 1
        self._wait_for(settled, "the window drawn", timeout)
        return shots[-1]

    def client_origin(self, window):
        # xwininfo, not xdotool: the latter counts the frame's offset twice.
        info = self.run("xwininfo", "-id", window).stdout
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if "Absolute upper-left" in line)
        return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])

    def frame_origin(self, window):
        """The outer corner of the frame the window manager put around `window`."""
        extents = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS").stdout
        left, _, top, _ = (int(value) for value in re.search(r"= (.*)", extents).group(1).split(", "))
        x, y = self.client_origin(window)
        return x - left, y - top

    def click(self, window, control, reads_only=False, silent=False):
        """Clicks the control's centre and waits for the program's answer
        (`reads_only`: a click whose read fails, which writes nothing and
        may show nothing). A `silent` click is one the program must not
        answer: nothing is waited for, and the next input's answer, which
        comes after it, shows it was taken."""
        x0, y0 = self.client_origin(window)
        dx, dy = CONTROL_CENTRES[control]
        # --sync waits for the pointer to move, which it never does when it is
        # already there (the same control clicked twice running).
        self._until_answered(lambda: self.run(
            "xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x0 + dx), str(y0 + dy), "click", "1"),
            f"a click on {control}", reads_only, silent)

    def key(self, window, keys, silent=False):
        """Presses the keys in the window and waits for the answer, as click() does."""
        self.run("xdotool", "windowactivate", "--sync", window)
        self._until_answered(lambda: self.run("xdotool", "key", "--clearmodifiers", keys), f"the keys {keys}",
                             silent=silent)

    def _until_answered(self, send, what, reads_only=False, silent=False, timeout=10):
        """Sends the input, then waits until a program on this desktop has
        answered it: a window came or went, a program ended, or its trace
        grew by a whole answer (a line's read is followed by its write).
        Every input the tests give has one of these effects."""
        before = self._observed()

        def answered():
            now = self._observed()
            if now == before:
                return False
            windows, runs = now
            return reads_only or windows != before[0] or not any(
                alive and last.startswith("R ") for alive, _, last in runs)

        send()
        if not silent:
            self._wait_for(answered, f"an answer to {what}", timeout)

    def _observed(self):
        """Every visible window, and each program's state: running, its
        trace's length and last line."""
        states = []
        for run in self.runs:
            lines = run.trace_lines()
            states.append((run.process.poll() is None, len(lines), lines[-1] if lines else ""))
        return self._search("--name", ".*"), states

    def close_box(self, window):
        self.run("wmctrl", "-i", "-c", window)

    def answer_message_box(self, window):
        """Waits for the one message box beside `window` and presses Enter in it."""
        boxes = self.wait_for_windows(2)
        [box] = [b for b in boxes if b != window]
        self.key(box, "Return")

    @staticmethod
    def _wait_for(condition, what, timeout=15):
        wait_for(condition, what, timeout)


class Weston:
    """A headless Wayland compositor on a runtime folder of its own; `env`
    makes Qt use it. kill() ends it as a crash of the desktop's shell would."""

    SOCKET = "wayland-tenvaro"

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tenvaro-weston-")  # mode 0700, as Wayland wants
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.SOCKET}"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.dir), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.SOCKET, "XDG_RUNTIME_DIR": self.dir}
        Desktop._wait_for(lambda: os.path.exists(os.path.join(self.dir, self.SOCKET + ".lock")), "weston")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def stop(self):
        self.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


class NestedWeston(Desktop):
    """weston drawing into a window on a new Xvfb, with Xwayland: a Wayland
    desktop that also has an X display. `env` names both (DISPLAY is
    Xwayland's), as a GNOME or Plasma session on Wayland does; `host` is the
    Xvfb's, where keys and clicks reach weston and its picture is read. The
    desktop is black and has no panel, so that the window is all that is
    drawn on it."""

    # No fade at start: while the desktop fades in, a curtain over it takes
    # every click (weston 14 fades by default), and the program's window is
    # there to be clicked at once.
    CONFIG = ("[core]\nxwayland=true\n[shell]\nbackground-color=0xff000000\npanel-position=none\n"
              "startup-animation=none\nanimation=none\n")
    SIZE = (800, 600)

    def _settled(self, windows):
        """Weston's X window manager names no active window and sets no
        frame extents: a listed window is as settled as it gets."""
        return True

    def __init__(self):
        self.runs = []
        self.xvfb, host_display = start_xvfb()
        self.home = tempfile.mkdtemp(prefix="tenvaro-weston-")  # mode 0700, as Wayland wants
        config = os.path.join(self.home, "weston.ini")
        with open(config, "w") as f:
            f.write(self.CONFIG)
        log = os.path.join(self.home, "weston.log")
        self.host = dict(os.environ, DISPLAY=host_display)
        self.host.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--config={config}", f"--socket={Weston.SOCKET}",
             f"--width={self.SIZE[0]}", f"--height={self.SIZE[1]}", f"--log={log}"],
            env=dict(self.host, XDG_RUNTIME_DIR=self.home, HOME=self.home), start_new_session=True,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xwayland = []

        def listening():
            if not os.path.exists(log):
                return False
            with open(log) as f:
                found = re.search(r"xserver listening on display (:\d+)", f.read())
            if found:
                xwayland.append(found.group(1))
            return bool(found)
        try:
            self._wait_for(listening, "weston's Xwayland")
        except AssertionError:
            self.stop()
            raise
        self.display = xwayland[0]
        # An absolute path: each Run has its own XDG_RUNTIME_DIR.
        self.env = dict(self.host, DISPLAY=self.display,
                        WAYLAND_DISPLAY=os.path.join(self.home, Weston.SOCKET))
        self.env.pop("QT_QPA_PLATFORM", None)

    # weston's X window manager draws the frame and its shadow into a window
    # of its own, the client's parent, and publishes no _NET_FRAME_EXTENTS.
    SHADOW = 32

    def frame_origin(self, window):
        tree = self.run("xwininfo", "-tree", "-id", window).stdout
        x, y = self.client_origin(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1))
        return x + self.SHADOW, y + self.SHADOW

    def close_box(self, window):
        # weston's X window manager takes no _NET_CLOSE_WINDOW: its close box
        # is clicked, 14 pixels left of the client's right edge and above its
        # top (where weston 10 draws it; Xwayland's screen is weston's).
        # Clicked once it is drawn there: a window listed may not be framed
        # on the screen yet, and a click on the bare desktop is lost.
        x, y = self.client_origin(window)
        width = int(re.search(r"Width: (\d+)", self.run("xwininfo", "-id", window).stdout).group(1))
        button = (x + width - 14, y - 14)
        wait_for(lambda: any(self.host_pixels(*button, around=4)), "weston's frame drawn around the window")
        # Pointed at first, then clicked where it is: the move and the click
        # sent in one go went unanswered about one time in six here (why is
        # not known); pointed at first, none of eight did.
        self.host_move(*button)
        self.host_press()

    def host_pixels(self, x, y, around):
        """The bytes of weston's picture in the square of `around` pixels
        each side of (x, y): all zero while nothing is drawn there."""
        side = 2 * around + 1
        ppm = subprocess.run(["import", "-window", "root", "-crop", f"{side}x{side}+{x - around}+{y - around}",
                              "-depth", "8", "ppm:-"], env=self.host, capture_output=True, timeout=20,
                             check=True).stdout
        return ppm[-3 * side * side:]

    def host_keys(self, keys):
        """Presses `keys` (xdotool's names, "super+shift+m") on weston's window:
        weston's own bindings, or the focused window's keys."""
        presses = [step for key in keys.split("+")[:-1] for step in ("keydown", key)]
        releases = [step for key in reversed(keys.split("+")[:-1]) for step in ("keyup", key)]
        subprocess.run(["xdotool", *presses, "key", keys.split("+")[-1], *releases], env=self.host,
                       capture_output=True, timeout=20)

    def host_move(self, x, y):
        """Moves the pointer onto (x, y) as a hand does: from the corner to a
        pixel beside it, then onto it, so that the window there sees the
        pointer move inside it. Xwayland 24 under weston 14 takes a click
        that comes after the pointer entered a window without moving in it
        to where the pointer was before (checked with xev: the press never
        reaches the window); --sync waits for each move, which it never
        does when already there."""
        subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x - 1), str(y - 1), "mousemove",
                        "--sync", str(x), str(y)], env=self.host, capture_output=True, timeout=20)

    def host_press(self):
        """Clicks where host_move left the pointer."""
        subprocess.run(["xdotool", "click", "1"], env=self.host, capture_output=True, timeout=20)

    def settled_box(self, timeout=15):
        """drawn_box() once two pictures running agree on it."""
        boxes = [None]

        def settled():
            boxes.append(self.drawn_box())
            return boxes[-1] is not None and boxes[-1] == boxes[-2]
        wait_for(settled, "the window drawn", timeout)
        return boxes[-1]

    def drawn_box(self):
        """(left, top, right, bottom) of what is drawn on the black desktop:
        rows and columns with at least 40 light pixels, so the pointer alone
        does not count; None when nothing is."""
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.host, capture_output=True,
                             timeout=20, check=True).stdout
        magic, size, _, pixels = ppm.split(b"\n", 3)
        width, height = (int(value) for value in size.split())
        light = [[min(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) > 200 for x in range(self.SIZE[0])]
                 for y in range(self.SIZE[1])]
        rows = [y for y, row in enumerate(light) if sum(row) >= 40]
        columns = [x for x in range(self.SIZE[0]) if sum(row[x] for row in light) >= 40]
        return (columns[0], rows[0], columns[-1], rows[-1]) if rows and columns else None


class PortChecks(unittest.TestCase):
    def assertRestored(self, run, body=(), exit_code=0, before=None, base=0x378):
        """The exit status, then the trace: `before` (the whole start to the
        twelve lines low when None), `body`, and the restore, on the port at
        `base`; the file as found."""
        self.assertEqual(run.wait(), exit_code, run.stderr)
        start = start_trace() if before is None else before
        self.assertEqual(run.trace_lines(), on_base(start + list(body) + restore_trace(), base))
        self.assertEqual(run.port_bytes(), FOUND)


class DesktopCase(PortChecks):
    """Test cases that share one desktop; start() runs a Tenvaro on it."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def start(self, binary=TENVARO, **kwargs):
        run = Run(binary, self.desktop, **kwargs)
        self.addCleanup(run.cleanup)
        return run

    def start_shown(self, binary=TENVARO, **kwargs):
        """start(), and its one window once it is shown."""
        run = self.start(binary, **kwargs)
        [window] = self.desktop.wait_for_windows()
        return run, window


class Run:
    """One Tenvaro process on a simulated port whose file starts with `found`.

    `args` go on its command line; `unset` names variables to take out of
    its environment; `stderr` replaces the pipe its stderr is read from
    (self.stderr then stays empty); `preexec_fn` runs in the child before
    the program starts; `owner` (uid, gid) is given the scratch directory
    and the port's file, for a program that runs as that user. With
    `log_window`, the tests' build (FAULTS) puts "window hidden" and
    "window destroyed" into the trace as they happen."""

    def __init__(self, binary, desktop=None, found=FOUND, extra_env=None, sim=None, args=(),
                 unset=(), stderr=subprocess.PIPE, preexec_fn=None, log_window=False, owner=None):
        self.dir = tempfile.mkdtemp(prefix="tenvaro-process-")
        self.sim = sim or os.path.join(self.dir, "port")
        self.trace = os.path.join(self.dir, "trace")
        if not sim:
            with open(self.sim, "wb") as f:
                f.write(bytes(found))
        if owner:
            for path in (self.dir, self.sim):
                os.chown(path, *owner)
        env = dict(desktop.env if desktop else os.environ)
        env.update(TENVARO_PORTIO="sim", TENVARO_PORTIO_SIM=self.sim, TENVARO_PORTIO_TRACE=self.trace,
                   XDG_RUNTIME_DIR=self.dir)
        if not desktop:
            env["QT_QPA_PLATFORM"] = "offscreen"
        if log_window:
            env["TENVARO_TEST_WINDOW_LOG"] = self.trace
        env.update(extra_env or {})
        for name in unset:
            env.pop(name, None)
        self.process = subprocess.Popen([binary, *args], env=env, stdout=subprocess.PIPE,
                                        stderr=stderr, text=True, preexec_fn=preexec_fn)
        if desktop:
            desktop.runs.append(self)
        self.stderr = ""

    def wait(self, timeout=20):
        try:
            _, stderr = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, stderr = self.process.communicate()
            raise
        self.stderr = stderr or ""
        return self.process.returncode

    def signal(self, number):
        self.process.send_signal(number)

    def wait_for_trace(self, count, timeout=15):
        """Until the trace has `count` lines; polled often, to catch the program early."""
        deadline = time.monotonic() + timeout
        while len(self.trace_lines()) < count:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError(f"the trace never reached {count} lines: {self.trace_lines()}")
            time.sleep(0.001)

    def set_port_bytes(self, found):
        """Writes the port file's bytes in place, as another program would."""
        with open(self.sim, "r+b") as f:
            f.write(bytes(found))
            f.truncate()

    def cut_port_file(self):
        """Empties the port file under the running program."""
        os.truncate(self.sim, 0)

    def port_bytes(self):
        with open(self.sim, "rb") as f:
            return tuple(f.read())

    def owner_pid(self, timeout=15):
        """The port's owner process the program starts before Qt."""
        return owner_of(self.process.pid, timeout)

    def trace_lines(self):
        return trace_file_lines(self.trace)

    def cleanup(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def qt_platform(pid):
    """The Qt platform plugin a process has loaded: "xcb", "wayland" or None."""
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    for name, library in (("xcb", "/libqxcb.so"), ("wayland", "/libqwayland-")):
        if library in maps:
            return name
    return None


def wait_for(condition, what, timeout=15, step=0.05):
    """Until condition() holds; an AssertionError naming `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


# How the port's owner shows in ps.
OWNER_NAME = "tenvaro-owner"


def owner_said(text, pid):
    """Whether `text` is the owner's one line alone, after it restored the
    port for the program `pid`: under Tenvaro's name, naming that process
    (its wording is the messages' own test's)."""
    lines = text.splitlines()
    return len(lines) == 1 and lines[0].startswith("Tenvaro: ") and f"(process {pid})" in lines[0]


def child_named(pid, name, timeout=15, step=0.005):
    """The child of `pid` called `name` in ps, once it shows."""
    found = []

    def look():
        found.extend(child for child in children_of(pid) if process_name(child) == name)
        return found
    wait_for(look, f"the process {name}", timeout, step)
    return found[0]


def owner_of(pid, timeout=15, step=0.005):
    """The port's owner process Tenvaro `pid` started."""
    return child_named(pid, OWNER_NAME, timeout, step)


# How the guard tenvaro-lines forks shows in ps.
GUARD_NAME = "Tenvaro-guard"


def guard_of(pid, timeout=15, step=0.005):
    """The guard process tenvaro-lines `pid` forked."""
    return child_named(pid, GUARD_NAME, timeout, step)


def trace_file_lines(path):
    """The lines of a TENVARO_PORTIO_TRACE file; none before it exists."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def process_ended(pid):
    """Gone, or a zombie nobody has collected yet."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] in ("Z", "X")
    except OSError:
        return True


def trace_line(kind, address, value):
    """One line of TENVARO_PORTIO_TRACE: "R 0x378 0x00" (a read and the byte
    it returned) or "W 0x37A 0x05" (a write)."""
    return f"{kind} 0x{address:X} 0x{value:02X}"


def failed_read_line(address):
    """The trace's line for a read of `address` that could not read its register."""
    return f"R 0x{address:X} failed"


def children_of(pid):
    """The processes `pid` has started and that still run."""
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(child) for child in f.read().split()]


def child_of(pid):
    """The one process `pid` started (the program a tool such as strace runs)."""
    children = children_of(pid)
    if len(children) != 1:
        raise AssertionError(f"process {pid} has children {children}")
    return children[0]


def start_trace(found=FOUND):
    """The accesses from start to the window's twelve lines low, on a port found as `found`."""
    data, _, control = found
    lines = [trace_line("R", 0x378, data), trace_line("R", 0x37A, control), "W 0x378 0x00", "W 0x37A 0x05",
             "R 0x37A 0x05", "W 0x37A 0x05"]
    lines += ["R 0x378 0x00", "W 0x378 0x00"] * 8
    lines += ["R 0x37A 0x05", "W 0x37A 0x07", "R 0x37A 0x07", "W 0x37A 0x03", "R 0x37A 0x03",
              "W 0x37A 0x0B"]
    return lines


def restore_trace(found=FOUND):
    """The two writes that put a port found as `found` back."""
    data, _, control = found
    return [trace_line("W", 0x378, data), trace_line("W", 0x37A, control)]


def on_base(lines, base):
    """Trace lines of the port at 0x378 as the port at `base` shows them: the
    controller addresses the port it was given."""
    moved = []
    for line in lines:
        kind, address, rest = line.split(" ", 2)
        moved.append(f"{kind} 0x{int(address, 16) - 0x378 + base:X} {rest}")
    return moved


# The construction's four accesses: all that comes before Qt starts.
RECORDED = start_trace()[:4]
