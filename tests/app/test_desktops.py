"""The program on a Wayland desktop, under a weston nested in Xvfb: with
only WAYLAND_DISPLAY it runs on Wayland, and there a request to maximise
it or make it full screen, from weston's keys or from the maximise button
of the frame Qt draws, leaves it running at its size with the port as the
user set it; a message box maximised goes as if answered. And the name a
desktop knows each program by: the window's class on X11 and its app id on
Wayland, against the desktop entries."""

import configparser
import os
import re
import tempfile
import unittest

from desktop import (ALL_LOW, FOUND, PINS, TENVARO, Desktop, NestedWeston, PortChecks, Run, on_base, qt_platform,
                     start_trace, wait_for)

ENTRIES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../packaging")

# libwayland's log (WAYLAND_DEBUG=client) names each object by its
# interface and number: "xdg_toplevel@15" up to libwayland 1.22,
# "xdg_toplevel#15" from 1.23. The patterns read the object either way.
OBJECT = r"[@#]\d+"
# A request the client sends.
NEW_TOPLEVEL = re.compile(rf"-> xdg_surface{OBJECT}\.get_toplevel\(")
TOLD = re.compile(rf"wl_pointer{OBJECT}\.(?:enter|leave|button)|xdg_toplevel{OBJECT}\.(?:configure|set_maximized|"
                  r"set_fullscreen|unset|destroy)|get_toplevel")
# The keyboard coming and going, and each window made.
KEYBOARD = re.compile(rf"wl_keyboard{OBJECT}\.(enter|leave)\(|(get_toplevel)\(")
APP_ID = re.compile(rf"-> xdg_toplevel{OBJECT}\.set_app_id\(\"([^\"]*)\"\)")

# Where Qt 6.4's frame draws its maximise button: 39 pixels left of the
# frame's right edge, 14 below its top.
MAXIMISE_BUTTON = (-39, 14)


def press(keys):
    return lambda weston, box, log: weston.host_keys(keys)


def maximise_button(weston, box, log):
    """Points at the button, and clicks once the program has been told the
    pointer is there (in the frame's own coordinates), as a hand would."""
    left, top, right, _ = box
    x, y = right + MAXIMISE_BUTTON[0], top + MAXIMISE_BUTTON[1]
    weston.host_move(x, y)
    at = re.compile(rf"wl_pointer{OBJECT}\.(?:enter|motion)\(.*, {x - left}\.0+, {y - top}\.0+\)")
    wait_for(lambda: OnWayland.requests(log, at), "the pointer over the maximise button")
    weston.host_press()


# Each row: how the window is asked to grow; None asks nothing.
REQUESTS = {
    "nothing asked": None,
    "weston's maximise key (Super+Shift+M)": press("super+shift+m"),
    "weston's full-screen key (Super+Shift+F)": press("super+shift+f"),
    "the frame's maximise button": maximise_button,
}
# D0 set from the keyboard (the focus starts on it).
D0_HIGH = ["R 0x378 0x00", "W 0x378 0x01"]


def size(box):
    left, top, right, bottom = box
    return right - left + 1, bottom - top + 1


class OnWayland(PortChecks):
    @classmethod
    def setUpClass(cls):
        cls.weston = NestedWeston()

    @classmethod
    def tearDownClass(cls):
        cls.weston.stop()

    def start(self, binary=TENVARO, args=(), extra_env=None):
        """The program with only WAYLAND_DISPLAY; libwayland logs its requests
        into a file, read while it runs."""
        log = tempfile.NamedTemporaryFile(prefix="tenvaro-wayland-", mode="w+")
        self.addCleanup(log.close)
        run = Run(binary, self.weston, args=args, unset=["DISPLAY"],
                  extra_env={"WAYLAND_DEBUG": "client", **(extra_env or {})}, stderr=log)
        self.addCleanup(run.cleanup)
        return run, log.name

    def keys(self, run, log, keys):
        """Presses `keys` once the program's newest window has the keyboard:
        weston gives it a moment after the window is shown, and keys
        pressed before go nowhere."""
        wait_for(lambda: self.has_keyboard(log) or run.process.poll() is not None, "the window given the keyboard")
        self.weston.host_keys(keys)

    @staticmethod
    def has_keyboard(log):
        with open(log, errors="replace") as f:
            events = ["".join(groups) for groups in KEYBOARD.findall(f.read())]
        since = events[len(events) - events[::-1].index("get_toplevel"):] if "get_toplevel" in events else []
        return bool(since) and since[-1] == "enter"

    @staticmethod
    def told(log):
        """The pointer's events, the window's states and the requests that
        change them, from libwayland's log."""
        with open(log, errors="replace") as f:
            return [line.strip() for line in f if TOLD.search(line)]

    @staticmethod
    def requests(log, pattern):
        with open(log, errors="replace") as f:
            return pattern.findall(f.read())

    def test_a_request_to_grow_leaves_the_window_its_size_and_the_port_as_set(self):
        for name, request in REQUESTS.items():
            with self.subTest(name):
                run, log = self.start()
                try:
                    self.check_request(run, log, request)
                finally:
                    run.cleanup()
                # The next row's window alone on the desktop: the box measured
                # is never this one's, not yet taken off the screen.
                wait_for(lambda: self.weston.drawn_box() is None, "the desktop cleared")

    def check_request(self, run, log, request):
        before = self.weston.settled_box()
        self.assertEqual(qt_platform(run.process.pid), "wayland")
        self.keys(run, log, "space")
        run.wait_for_trace(len(start_trace()) + len(D0_HIGH))
        if request:
            request(self.weston, before, log)
            # The window is shown anew once Qt has reported the state; a
            # protocol error ends the program instead.
            try:
                wait_for(lambda: len(self.requests(log, NEW_TOPLEVEL)) == 2 or run.process.poll() is not None,
                         "the window shown again")
            except AssertionError as timeout:
                raise AssertionError(f"{timeout}; what the program was told and asked: {self.told(log)}") from None
            with open(log, errors="replace") as f:
                self.assertIsNone(run.process.poll(), "the program ended: " + f.read()[-400:])
            self.assertEqual(size(self.weston.settled_box()), size(before))
        self.assertEqual(run.port_bytes(), (0x01, FOUND[1], ALL_LOW[1]))
        self.keys(run, log, "c")
        self.assertRestored(run, D0_HIGH)

    def test_a_maximised_message_box_goes_as_if_answered(self):
        # The port asked for is not there: a message box says the simulated
        # one stands in, before the window.
        run, log = self.start(extra_env={"TENVARO_PORTIO": "auto", "TENVARO_PORT": "0x278"})
        self.weston.settled_box()
        self.assertEqual(run.trace_lines(), on_base(start_trace()[:4], 0x278))
        self.keys(run, log, "super+shift+m")
        wait_for(lambda: len(run.trace_lines()) == len(start_trace()) or run.process.poll() is not None,
                 "the window after the message box")
        with open(log, errors="replace") as f:
            self.assertIsNone(run.process.poll(), "the program ended: " + f.read()[-400:])
        self.weston.settled_box()
        self.keys(run, log, "c")
        self.assertRestored(run, base=0x278)

    def test_the_app_id_is_the_desktop_entrys_name(self):
        for entry, (binary, args) in programs(self).items():
            with self.subTest(entry):
                run, log = self.start(binary, args)
                wait_for(lambda: self.requests(log, APP_ID), "the app id")
                self.assertEqual(self.requests(log, APP_ID), [entry.removesuffix(".desktop")])


def programs(test):
    """Each desktop entry and the program it starts, with its arguments:
    tenvaro-pins on a port file of its own."""
    folder = tempfile.TemporaryDirectory(prefix="tenvaro-pins-")
    test.addCleanup(folder.cleanup)
    port = os.path.join(folder.name, "port")
    with open(port, "wb") as f:
        f.write(bytes(FOUND))
    return {"tenvaro.desktop": (TENVARO, ()), "tenvaro-pins.desktop": (PINS, ("--sim", port))}


class OnX11(unittest.TestCase):
    def test_the_window_class_is_the_desktop_entrys_startup_wm_class(self):
        desktop = Desktop()
        self.addCleanup(desktop.stop)
        for entry, (binary, args) in programs(self).items():
            with self.subTest(entry):
                run = Run(binary, desktop, args=args)
                self.addCleanup(run.cleanup)
                [window] = desktop.wait_for_windows(pid=run.process.pid)
                wm_class = re.search(r'= "([^"]*)", "([^"]*)"', desktop.run("xprop", "-id", window, "WM_CLASS").stdout)
                self.assertEqual(wm_class.group(2), startup_wm_class(entry))


def startup_wm_class(entry):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(ENTRIES, entry))
    return parser["Desktop Entry"]["StartupWMClass"]


if __name__ == "__main__":
    unittest.main()
