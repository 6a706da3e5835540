"""Every way the built Tenvaro can end, one row each: the simulated port's
file holds the bytes found at start afterwards, the trace ends with the two
restoring writes, and the exit status is the one this ending gives. That
includes the endings the process gets no say in, where the port's owner process
puts the port back."""

import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass, field
from typing import Callable

from desktop import (FAULTS, FOUND, PINS, RECORDED, TENVARO, DesktopCase, PortChecks, Run, Weston, owner_said,
                     process_ended, restore_trace, start_trace, trace_line, wait_for)

# Lines in the trace once the window has driven all twelve lines low.
STARTED = len(start_trace())
# Qt's debug output on stderr from its first moment.
CHATTY_QT = {"QT_LOGGING_RULES": "qt.*.debug=true", "QT_FORCE_STDERR_LOGGING": "1"}

# The signals whose default action ends the process, other than the crash
# signals: sent by another process, they end it the way closing the window does.
QUIET = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
         signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGPWR,
         signal.SIGIO, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX]
# The crash signals: the port is restored from the handler, then the process
# dies of the same signal.
CRASH = [signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP,
         signal.SIGSYS]


def name_of(number):
    return signal.Signals(number).name if number in signal.Signals._value2member_map_ else str(number)


class OnTheDesktop(DesktopCase):
    def test_each_signal_restores_and_ends_as_it_should(self):
        # A quiet one through the loop with exit 0; a crash signal from its
        # handler, and then the process dies of it.
        for number, exit_code in [(n, 0) for n in QUIET] + [(n, -n) for n in CRASH]:
            with self.subTest(name_of(number)):
                run, window = self.start_shown()
                self.desktop.click(window, "D5")
                run.signal(number)
                self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x20"], exit_code=exit_code)
                self.assertEqual(run.stderr, "")

    def test_a_real_crash_inside_an_event_handler_restores(self):
        # Pressing X in the tests' build crashes it from a key handler.
        for crash, number in (("segv", signal.SIGSEGV), ("abort", signal.SIGABRT),
                              ("terminate", signal.SIGABRT)):
            with self.subTest(crash):
                run, window = self.start_shown(FAULTS, extra_env={"TENVARO_TEST_CRASH": crash})
                self.desktop.click(window, "D2")
                self.desktop.key(window, "x")
                self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x04"], exit_code=-number)

    def test_a_signal_while_a_fault_box_is_open_ends_and_restores(self):
        run, window = self.start_shown()
        os.truncate(run.sim, 1)  # the control register's byte is gone
        self.desktop.click(window, "Strobe")
        boxes = self.desktop.wait_for_windows(2)
        self.assertEqual(len(boxes), 2)
        run.signal(signal.SIGTERM)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.trace_lines()[-2:], restore_trace())
        data, _, control = run.port_bytes()  # the status byte was cut off with the file
        self.assertEqual((data, control), FOUND[::2])
        self.assertEqual(len([line for line in run.stderr.splitlines() if run.sim in line]), 1, run.stderr)

    def test_qt_options_on_the_command_line_change_nothing(self):
        def shown(run):
            [window] = self.desktop.wait_for_windows()
            geometry = self.desktop.run("xdotool", "getwindowgeometry", window).stdout.split("\n", 1)[1]
            return window, geometry

        plain = self.start()
        window, plain_geometry = shown(plain)
        plain_shot = self.desktop.settled_picture(window)
        plain.signal(signal.SIGTERM)
        self.assertRestored(plain)

        run = self.start(args=["-qwindowtitle", "X", "-reverse", "-style", "windows", "-platform", "bogus"])
        window, geometry = shown(run)
        self.assertEqual(self.desktop.titled("X"), [])
        self.assertEqual(geometry, plain_geometry)
        # Drawn as slowly as the first, perhaps: until it looks the same.
        wait_for(lambda: self.desktop.picture(window) == plain_shot,
                 "the window to look as it does without the options")
        self.desktop.click(window, "D3")  # where it is when laid out left to right
        self.desktop.click(window, "BitBtn1")
        self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x08"])

    def test_stderr_into_a_pipe_nobody_reads_any_more(self):
        read_end, write_end = os.pipe()
        os.close(read_end)  # the reader is gone before the first warning
        try:
            run = self.start(extra_env=CHATTY_QT, stderr=write_end)
        finally:
            os.close(write_end)
        [window] = self.desktop.wait_for_windows()
        self.desktop.click(window, "D1")
        self.assertIsNone(run.process.poll(), "ended by writing to the pipe")
        run.signal(signal.SIGTERM)
        self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x02"])

    def test_started_with_stdout_and_stderr_closed(self):
        def close_output():
            os.close(1)
            os.close(2)

        run, window = self.start_shown(extra_env=CHATTY_QT, preexec_fn=close_output)
        self.desktop.click(window, "D1")  # answered after Qt's warnings at start: a warning taken for a signal ends it
        self.assertIsNone(run.process.poll())
        self.desktop.click(window, "BitBtn1")
        self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x02"])


    def test_a_file_size_limit_under_the_trace_is_a_fault_not_an_ending(self):
        # The kernel raises SIGXFSZ at the write that passes the limit: that
        # write fails like one on a full disk, the trace stops with one
        # message, and the window goes on driving the port.
        limit = sum(len(line) + 1 for line in start_trace()) + 2 * (len(trace_line("R", 0x378, 0)) + 1)

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        run, window = self.start_shown(preexec_fn=limit_file_size)
        self.desktop.click(window, "D0")  # the last two lines that fit
        self.desktop.click(window, "D1")
        self.desktop.wait_for_windows(2)  # the window and the one fault box, up while that click waits
        self.assertIsNone(run.process.poll(), "the limit ended the program")
        run.signal(signal.SIGTERM)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.port_bytes(), FOUND)
        self.assertEqual(run.stderr.count("File too large"), 1, run.stderr)
        self.assertEqual(run.trace_lines(), start_trace() + ["R 0x378 0x00", "W 0x378 0x01"])


@dataclass
class Ending:
    """One way the window's process ends. `end(test, run, window)` ends it;
    `owner_restores` when the process cannot restore itself and the port's owner
    must (the trace then ends with the same two writes, and the owner says so
    on stderr after `said`, what the program itself says first)."""
    name: str
    end: Callable
    exit_code: int
    owner_restores: bool = False
    binary: str = TENVARO
    env: dict = field(default_factory=dict)
    wayland: bool = False  # on a headless weston instead of the X desktop, with no clicks
    said: str = ""


def kill_window(test, run, window):
    run.signal(signal.SIGKILL)


def press_x(test, run, window):
    test.desktop.key(window, "x")


def close_button(test, run, window):
    test.desktop.click(window, "BitBtn1")


def to_the_group(number):
    def send(test, run, window):
        os.killpg(run.process.pid, number)  # each run is a process group of its own
    return send


def kill_compositor(test, run, window):
    test.weston.kill()


ENDINGS = [
    Ending("kill -9 of the window's process", kill_window, -signal.SIGKILL, owner_restores=True),
    Ending("the Wayland compositor ended", kill_compositor, 1, owner_restores=True, wayland=True,
                  said="The Wayland connection broke. Did the Wayland compositor die?\n"),
    Ending("_exit inside the program", press_x, 1, owner_restores=True, binary=FAULTS,
                  env={"TENVARO_TEST_CRASH": "exit"}),
    Ending("a normal close", close_button, 0),
    Ending("SIGTERM to the process group", to_the_group(signal.SIGTERM), 0),
    Ending("Ctrl+C (SIGINT) to the process group", to_the_group(signal.SIGINT), 0),
]
# The click each run on the X desktop makes before it ends: D5 high.
CLICKED = ["R 0x378 0x00", "W 0x378 0x20"]


class WhoeverPutsThePortBack(DesktopCase):
    """The port goes back whoever puts it back: the window's process when it
    can, else the port's owner, and nothing else changes."""

    def test_each_ending_leaves_the_port_as_found_and_a_new_tenvaro_starts(self):
        for row in ENDINGS:
            with self.subTest(row.name):
                run, window = self.start_row(row)
                owner = run.owner_pid()
                if window:
                    self.desktop.click(window, "D5")
                row.end(self, run, window)
                self.assertFoundWithin(run, seconds=1)
                run.process.wait(timeout=20)
                # At once, while the owner may still be letting go of the lock.
                after = Run(TENVARO, sim=run.sim)
                self.addCleanup(after.cleanup)

                self.assertEqual(run.wait(), row.exit_code, run.stderr)
                self.assertEqual(run.trace_lines(),
                                 start_trace() + ([] if row.wayland else CLICKED) + restore_trace())
                said = run.stderr.splitlines(keepends=True)
                if row.said:
                    # Qt may tell the lost connection more than once (as its
                    # reading thread and the main one both meet it): Qt's line,
                    # then nothing but the owner's.
                    self.assertIn(row.said, said)
                    said = [line for line in said if line != row.said]
                if row.owner_restores:
                    self.assertTrue(owner_said("".join(said), run.process.pid), said)
                else:
                    self.assertEqual("".join(said), "")
                # Its output is closed by now, but the kernel may not yet
                # have marked it ended.
                wait_for(lambda: process_ended(owner), "the owner to end after the window's process", timeout=5)

                after.wait_for_trace(len(start_trace()))
                after.signal(signal.SIGTERM)
                self.assertRestored(after)

    def test_kill_9_of_the_ports_owner_leaves_the_port_as_it_was_then(self):
        """Nothing is left that could reach the port: the window goes on,
        says so on closing, and a new Tenvaro finds the port free."""
        run, window = self.start_shown(TENVARO)
        owner = run.owner_pid()
        self.desktop.click(window, "D5")
        run.wait_for_trace(len(start_trace()) + len(CLICKED))
        os.kill(owner, signal.SIGKILL)
        wait_for(lambda: process_ended(owner), "the owner to end")
        self.desktop.click(window, "BitBtn1")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.trace_lines(), start_trace() + CLICKED)
        self.assertEqual(run.port_bytes()[0], 0x20)  # D5 as the click left it
        self.assertTrue(run.stderr.strip(), "the window said nothing of the port it lost")

        after = Run(TENVARO, sim=run.sim)
        self.addCleanup(after.cleanup)
        after.wait_for_trace(len(start_trace()))
        after.signal(signal.SIGTERM)
        self.assertEqual(after.wait(), 0, after.stderr)
        self.assertEqual(after.port_bytes()[0], 0x20)  # put back as that one found it

    def start_row(self, row):
        """The row's program, each a process group of its own, with its window
        once it is shown; on Wayland no window the test can click."""
        if not row.wayland:
            return self.start_shown(row.binary, extra_env=row.env, preexec_fn=os.setpgrp)
        self.weston = Weston()
        self.addCleanup(self.weston.stop)
        run = Run(row.binary, extra_env={**self.weston.env, **row.env}, unset=["DISPLAY"], preexec_fn=os.setpgrp)
        self.addCleanup(run.cleanup)
        # Started means Qt is connected: without the compositor it would
        # have ended before making the window.
        run.wait_for_trace(len(start_trace()))
        self.assertIsNone(run.process.poll(), "ended on Wayland before the compositor did")
        return run, None

    def assertFoundWithin(self, run, seconds):
        deadline = time.monotonic() + seconds
        while run.port_bytes() != FOUND and time.monotonic() < deadline:
            time.sleep(0.005)
        self.assertEqual(run.port_bytes(), FOUND)


class WhenQtCannotStart(PortChecks):
    def start(self, **kwargs):
        run = Run(TENVARO, **kwargs)
        self.addCleanup(run.cleanup)
        return run

    def assertTwoLines(self, run, names):
        """What is missing and the fix, two lines under the program's name,
        the first naming `names` (the variable, the display, the platform)."""
        lines = run.stderr.splitlines()
        self.assertEqual(len(lines), 2, run.stderr)
        self.assertTrue(all(line.startswith("Tenvaro: ") for line in lines), run.stderr)
        self.assertIn(names, lines[0])

    def test_no_display(self):
        run = self.start(unset=["DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"])
        self.assertRestored(run, exit_code=1, before=RECORDED)
        self.assertTwoLines(run, "DISPLAY")

    def test_a_display_that_refuses_the_connection(self):
        scratch = tempfile.mkdtemp(prefix="tenvaro-refusing-")
        cookies = os.path.join(scratch, "cookies")
        subprocess.run(["xauth", "-f", cookies, "add", ":0", "MIT-MAGIC-COOKIE-1", "0123456789abcdef" * 2],
                       check=True, stderr=subprocess.DEVNULL)
        read_fd, write_fd = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-auth", cookies, "-nolisten", "tcp"],
                                  pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)

        def stop():
            server.terminate()
            server.wait()
            subprocess.run(["rm", "-rf", scratch])

        self.addCleanup(stop)
        with os.fdopen(read_fd) as pipe:
            display = ":" + pipe.readline().strip()
        run = self.start(extra_env={"DISPLAY": display, "XAUTHORITY": os.path.join(scratch, "none")},
                         unset=["QT_QPA_PLATFORM"])
        self.assertRestored(run, exit_code=1, before=RECORDED)
        self.assertTwoLines(run, display)

    def test_a_platform_plugin_that_does_not_exist(self):
        run = self.start(extra_env={"QT_QPA_PLATFORM": "bogus"})
        self.assertRestored(run, exit_code=1, before=RECORDED)
        self.assertTwoLines(run, '"bogus"')

    def test_the_pin_monitor_says_the_same_in_its_own_name(self):
        # Not Qt's abort (a core dump and "Reinstalling the application may
        # fix this problem"): exit 1 and the two lines.
        for env, names in [({}, "DISPLAY"), ({"QT_QPA_PLATFORM": "bogus"}, '"bogus"')]:
            with self.subTest(names=names):
                done = self.pin_monitor(["--sim", os.path.join(self.scratch(), "port")], env)
                self.assertEqual(done.returncode, 1, done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 2, done.stderr)
                self.assertTrue(all(line.startswith("tenvaro-pins: ") for line in lines), done.stderr)
                self.assertIn(names, lines[0])

    def test_the_pin_monitors_help_and_version_need_no_display(self):
        for option, first_line in [("--version", "tenvaro-pins "), ("--help", "Usage: ")]:
            with self.subTest(option=option):
                done = self.pin_monitor([option], {"XDG_RUNTIME_DIR": self.scratch()})
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(first_line), done.stdout)

    def pin_monitor(self, args, env):
        """tenvaro-pins run with no display, no Wayland and no platform chosen
        but those ENV gives."""
        unset = {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}
        return subprocess.run([PINS] + args, capture_output=True, text=True, timeout=60,
                              env={**{k: v for k, v in os.environ.items() if k not in unset}, **env})

    def scratch(self):
        scratch = tempfile.mkdtemp(prefix="tenvaro-pins-no-window-")
        self.addCleanup(subprocess.run, ["rm", "-rf", scratch])
        return scratch

    def test_platform_on_the_command_line_is_not_read(self):
        run = self.start(args=["-platform", "bogus"])  # offscreen, from the environment
        run.wait_for_trace(STARTED)
        run.signal(signal.SIGTERM)
        self.assertRestored(run)


class BadFiles(unittest.TestCase):
    """Files Tenvaro would write that it must refuse: at once (a hang shows as
    the timeout), with exit code 2 and a message naming the file (the fact a
    test can see on stderr; the wording is PortMessagesTest's), and with the
    port untouched."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tenvaro-bad-files-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def path(self, name):
        return os.path.join(self.dir, name)

    def fifo(self):
        os.mkfifo(self.path("fifo"))
        return self.path("fifo")

    def refused(self, path, **kwargs):
        run = Run(TENVARO, **kwargs)
        self.addCleanup(run.cleanup)
        self.assertEqual(run.wait(timeout=10), 2, run.stderr)
        self.assertIn(path, run.stderr)
        return run

    def test_a_file_that_is_not_a_regular_file(self):
        fifo = self.fifo()
        for variable in ("TENVARO_PORTIO_TRACE", "TENVARO_PORTIO_SIM"):
            for name, path in (("FIFO", fifo), ("directory", self.dir), ("/dev/null", "/dev/null"),
                               ("/dev/zero", "/dev/zero"), ("/dev/full", "/dev/full")):
                with self.subTest(f"{variable}={name}"):
                    run = self.refused(path, extra_env={variable: path})
                    self.assertEqual(run.port_bytes(), FOUND)
                    self.assertEqual(run.trace_lines(), [])

    def test_a_link_planted_where_the_default_port_file_goes(self):
        victim = self.path("victim")
        with open(victim, "wb") as f:
            f.write(b"precious")
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        os.symlink(victim, os.path.join(runtime, "tenvaro-port-378"))
        if os.geteuid() == 0:
            os.lchown(os.path.join(runtime, "tenvaro-port-378"), 65534, 65534)  # planted by someone else
        run = self.refused(os.path.join(runtime, "tenvaro-port-378"), extra_env={"XDG_RUNTIME_DIR": runtime},
                           unset=["TENVARO_PORTIO_SIM"])
        self.assertEqual(run.trace_lines(), [])
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"precious")

    @unittest.skipUnless(os.geteuid() == 0, "only root can give a file to another user")
    def test_another_users_file_is_neither_written_nor_truncated(self):
        theirs = self.path("theirs")
        with open(theirs, "wb") as f:
            f.write(bytes(FOUND))
        os.chown(theirs, 65534, 65534)
        for variable in ("TENVARO_PORTIO_SIM", "TENVARO_PORTIO_TRACE"):
            with self.subTest(variable):
                self.refused(theirs, extra_env={variable: theirs})
                with open(theirs, "rb") as f:
                    self.assertEqual(f.read(), bytes(FOUND))

    def test_a_second_name_in_a_shared_directory_is_refused(self):
        # Where fs.protected_hardlinks is 0, anyone may give this user's
        # .bashrc a second name in /tmp; made here by the user, the same.
        bashrc = self.path("bashrc")
        with open(bashrc, "wb") as f:
            f.write(b"precious")
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        for variable in ("TENVARO_PORTIO_SIM", "TENVARO_PORTIO_TRACE"):
            with self.subTest(variable):
                planted = os.path.join(shared, variable)
                os.link(bashrc, planted)
                run = self.refused(planted, extra_env={variable: planted})
                self.assertEqual(run.trace_lines(), [])
                with open(bashrc, "rb") as f:
                    self.assertEqual(f.read(), b"precious")
                os.unlink(planted)


class WhenStderrIsFull(PortChecks):
    """The port's owner lets go of the port and its lock before it says a word, and
    never waits to say it: with stderr a pipe nobody empties, the port is
    back, the owner gone and a new Tenvaro starts."""

    def test_the_owner_lets_go_though_its_line_cannot_be_written(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        os.set_blocking(write_end, False)
        try:
            while True:
                os.write(write_end, b"x" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(write_end, True)  # as a terminal or a pipe normally is
        try:
            run = Run(TENVARO, stderr=write_end)
        finally:
            os.close(write_end)
        self.addCleanup(run.cleanup)
        run.wait_for_trace(STARTED)
        owner = run.owner_pid()
        run.signal(signal.SIGKILL)
        run.process.wait(timeout=20)
        wait_for(lambda: process_ended(owner), "the owner to end with stderr full", timeout=10, step=0.01)
        self.assertEqual(run.port_bytes(), FOUND)
        self.assertEqual(run.trace_lines(), start_trace() + restore_trace())

        after = Run(TENVARO, sim=run.sim)
        self.addCleanup(after.cleanup)
        after.wait_for_trace(STARTED)
        after.signal(signal.SIGTERM)
        self.assertRestored(after)


class HoldersNames(unittest.TestCase):
    """Another process's name reaches the message as text, never as what a
    terminal or a message box would obey: bidirectional overrides and line
    separators come out escaped."""

    NAME = "x\u202ey\u2028z"  # 9 bytes of UTF-8, within the 15 the kernel keeps

    def test_a_lock_holders_name_is_shown_escaped(self):
        directory = tempfile.mkdtemp(prefix="tenvaro-holder-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory])
        sim = os.path.join(directory, "port")
        with open(sim, "wb") as f:
            f.write(bytes(FOUND))
        holder = subprocess.Popen(
            [sys.executable, "-c", HOLDER, sim + ".lock", self.NAME], stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "holding\n")

        said = os.path.join(directory, "stderr")
        with open(said, "w") as err:
            run = Run(TENVARO, sim=sim, stderr=err)
        self.addCleanup(run.cleanup)
        wait_for(lambda: f"process {holder.pid} " in read_text(said), "the refusal on stderr")
        run.signal(signal.SIGTERM)  # its message box waits for a click
        self.assertEqual(run.wait(), 1)
        text = read_text(said)
        self.assertIn(f"process {holder.pid} (x\\u202Ey\\u2028z)", text)
        self.assertNotIn("\u202e", text)
        self.assertNotIn("\u2028", text)
        with open(sim, "rb") as f:
            self.assertEqual(tuple(f.read()), FOUND)


# Holds the lock file argv[1] under the name argv[2] until killed.
HOLDER = """
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_CREAT, 0o600)
fcntl.flock(fd, fcntl.LOCK_EX)
with open("/proc/self/comm", "w", encoding="utf-8") as comm:
    comm.write(sys.argv[2])
print("holding", flush=True)
time.sleep(600)
"""


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


if __name__ == "__main__":
    unittest.main()
