"""The built Tenvaro, started, clicked and closed as a user would."""

import os
import re
import shutil
import signal
import tempfile
import unittest

from desktop import (ALL_LOW, CLIENT_SIZE, FAULTS, FOUND, RECORDED, TENVARO, WINDOW_POSITION, Desktop, DesktopCase,
                     NestedWeston, PortChecks, Run, child_of, children_of, failed_read_line, qt_platform,
                     restore_trace, start_trace, trace_line, wait_for)


class OnTheDesktop(DesktopCase):
    def test_clicks_reach_the_port_and_closing_restores_it(self):
        run, window = self.start_shown()
        for control in ("D3", "D3", "D7", "Strobe", "INIT"):
            self.desktop.click(window, control)
        self.desktop.click(window, "INIT", silent=True)
        self.desktop.click(window, "SLCTIN")
        self.desktop.click(window, "BitBtn1")
        self.assertRestored(run, [
            "R 0x378 0x00", "W 0x378 0x08",  # D3 on: pin 5 high
            "R 0x378 0x08", "W 0x378 0x00",  # D3 off
            "R 0x378 0x00", "W 0x378 0x80",  # D7 on: pin 9 high
            "R 0x37A 0x0B", "W 0x37A 0x0A",  # Strobe: pin 1 high
            "R 0x37A 0x0A", "W 0x37A 0x0E",  # INIT: pin 16 high; the second click says nothing
            "R 0x37A 0x0E", "W 0x37A 0x06",  # SLCTIN: pin 17 high
        ])

    def test_every_way_of_closing_restores_the_port(self):
        ways = {
            "close button": lambda w: self.desktop.click(w, "BitBtn1"),
            "close box": lambda w: self.desktop.close_box(w),
            "Alt+F4": lambda w: self.desktop.key(w, "alt+F4"),
            "Alt+C": lambda w: self.desktop.key(w, "alt+c"),
            "C": lambda w: self.desktop.key(w, "c"),
        }
        for name, close in ways.items():
            with self.subTest(name):
                run, window = self.start_shown()
                close(window)
                self.assertRestored(run, [])

    def test_the_window_manager_is_asked_for_a_fixed_dialog_frame_with_a_close_box_only(self):
        # What each window manager makes of the hints. None offers a way to
        # maximise; openbox lets no hint take minimising away (its window
        # menu keeps it), icewm lists a resize despite the fixed size, and
        # mutter (GNOME's) offers nothing but close, move, shade, above and
        # below. weston's X window manager publishes no actions (None); there
        # DISPLAY and WAYLAND_DISPLAY are both set, as on a Wayland desktop,
        # and the program still runs on X11.
        not_offered = {
            "openbox": ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"),
            "icewm": ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"),
            "mutter": ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                       "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"),
            "weston with Xwayland": None,
        }
        for wm, refused in not_offered.items():
            with self.subTest(wm):
                if wm == "openbox":
                    desktop = self.desktop
                else:
                    desktop = NestedWeston() if wm.startswith("weston") else Desktop(wm)
                    self.addCleanup(desktop.stop)
                self.check_frame(desktop, refused)

    def check_frame(self, desktop, refused):
        run = Run(TENVARO, desktop)
        self.addCleanup(run.cleanup)
        [window] = desktop.wait_for_windows()
        self.assertEqual(qt_platform(run.process.pid), "xcb")
        properties = desktop.run("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS",
                                 "_NET_WM_ALLOWED_ACTIONS").stdout
        types = re.search(r"_NET_WM_WINDOW_TYPE\(ATOM\) = (.*)", properties).group(1).split(", ")
        self.assertEqual(types[0], "_NET_WM_WINDOW_TYPE_DIALOG", "the type the window manager reads first")

        # Motif hints: flags, functions, decorations (bits from Xm/MwmUtil.h).
        motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", properties).group(1)
        flags, functions, decorations = (int(value, 16) for value in motif.split(", ")[:3])
        self.assertEqual(flags & 0x3, 0x3, "functions and decorations are both given")
        self.assertTrue(functions & 0x20, "close")
        self.assertFalse(functions & (0x01 | 0x08 | 0x10), "no 'all', minimise or maximise")
        self.assertFalse(decorations & (0x01 | 0x20 | 0x40), "no 'all', minimise or maximise box")

        self.assertIn("program specified minimum size: %d by %d" % CLIENT_SIZE, properties)
        self.assertIn("program specified maximum size: %d by %d" % CLIENT_SIZE, properties)
        allowed = re.search(r"_NET_WM_ALLOWED_ACTIONS\(ATOM\) = (.*)", properties)
        if refused is None:
            self.assertIsNone(allowed)
        else:
            allowed = allowed.group(1).split(", ")
            self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
            for action in refused:
                self.assertNotIn(action, allowed)

        # The frame's outer corner sits where the window always opens.
        self.assertEqual(desktop.frame_origin(window), WINDOW_POSITION)
        # A dialog that is the program's only window ends it when closed.
        desktop.close_box(window)
        self.assertRestored(run, [])

    def test_the_port_is_restored_while_the_closed_window_still_exists(self):
        endings = {
            "close button": lambda run, window: self.desktop.click(window, "BitBtn1"),
            "SIGTERM": lambda run, window: run.signal(signal.SIGTERM),
        }
        for name, end in endings.items():
            with self.subTest(name):
                run, window = self.start_shown(FAULTS, log_window=True)
                end(run, window)
                self.assertEqual(run.wait(), 0, run.stderr)
                self.assertEqual(run.trace_lines(),
                                 start_trace() + ["window hidden"] + restore_trace() + ["window destroyed"])
                self.assertEqual(run.port_bytes(), FOUND)

    def test_a_click_whose_read_fails_writes_nothing_and_the_next_click_reads_again(self):
        run, window = self.start_shown()
        run.cut_port_file()
        # Each click whose read fails writes nothing and leaves D3 as the pin is: unchecked.
        self.desktop.click(window, "D3")  # the read fails: nothing written, the fault shown
        self.desktop.answer_message_box(window)
        self.desktop.click(window, "D3", reads_only=True)  # the same fault, not shown again
        run.set_port_bytes((ALL_LOW[0], FOUND[1], ALL_LOW[1]))
        self.desktop.click(window, "D3")  # checked, and read again: pin 5 high
        run.cut_port_file()
        self.desktop.click(window, "D3")  # the fault is back after a click that worked: shown again; still checked
        self.desktop.answer_message_box(window)
        run.set_port_bytes((0x08, FOUND[1], ALL_LOW[1]))
        self.desktop.click(window, "BitBtn1")
        failed = failed_read_line(0x378)
        self.assertRestored(run, [failed, failed, "R 0x378 0x00", "W 0x378 0x08", failed])
        # The fault names the file, once each time it is told.
        self.assertEqual(len([line for line in run.stderr.splitlines() if run.sim in line]), 2, run.stderr)

    def test_escape_does_not_close(self):
        run, window = self.start_shown()
        self.desktop.key(window, "Escape", silent=True)
        self.desktop.key(window, "Return", silent=True)  # the focus is on D0, not the close button
        self.desktop.click(window, "D0")  # answered after both keys
        self.assertEqual(run.process.poll(), None)
        self.assertEqual(self.desktop.windows(), [window])
        self.desktop.click(window, "BitBtn1")
        self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x01"])

    def test_failed_window_shows_one_message_and_still_restores(self):
        run = self.start(FAULTS, extra_env={"TENVARO_TEST_THROW": "window"})
        [box] = self.desktop.wait_for_windows()
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.desktop.run("xprop", "-id", box).stdout)
        self.desktop.key(box, "Return")
        self.assertRestored(run, [])
        self.assertEqual(run.stderr.count("Injected failure in window."), 1, run.stderr)

    def test_exception_in_a_click_is_shown_and_the_window_goes_on(self):
        run, window = self.start_shown(FAULTS, extra_env={"TENVARO_TEST_THROW": "click"})
        self.desktop.click(window, "D0")  # its handler fails before reaching the port
        self.desktop.answer_message_box(window)
        self.desktop.click(window, "D1")
        self.desktop.click(window, "BitBtn1")
        self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x02"])
        self.assertEqual(run.stderr.count("Tenvaro: Injected failure in click."), 1, run.stderr)


    def test_signals_end_through_the_same_path_as_closing(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                run, window = self.start_shown()
                self.desktop.click(window, "D5")
                run.signal(number)
                self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x20"])

    def test_a_signal_while_starting_up_still_ends_through_the_restore(self):
        # Sent as soon as the port has been recorded and driven low, while Qt
        # is still connecting to the display.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                run = self.start()
                run.wait_for_trace(len(RECORDED))
                run.signal(number)
                self.assertRestored(run, [])

    def test_signal_while_a_message_box_is_open_still_restores(self):
        run, window = self.start_shown(FAULTS, extra_env={"TENVARO_TEST_THROW": "click"})
        self.desktop.click(window, "D0")
        self.desktop.wait_for_windows(2)
        run.signal(signal.SIGTERM)
        self.assertRestored(run, [])

    def test_a_second_instance_is_refused_and_the_first_keeps_its_pins(self):
        first, window = self.start_shown()
        self.desktop.click(window, "D2")
        second = self.start(sim=first.sim)
        self.desktop.answer_message_box(window)
        self.assertEqual(second.wait(), 1)
        self.assertIn(f"process {first.process.pid}", second.stderr)
        self.assertEqual(second.trace_lines(), [])
        self.assertEqual(first.port_bytes(), (0x04, FOUND[1], ALL_LOW[1]))
        self.desktop.click(window, "BitBtn1")
        self.assertRestored(first, ["R 0x378 0x00", "W 0x378 0x04"])

    def test_a_refused_second_instance_ends_on_a_signal_while_its_message_is_up(self):
        # Its message box is shown before the main loop runs.
        first = self.start()
        self.desktop.wait_for_windows()
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                second = self.start(sim=first.sim)
                self.desktop.wait_for_windows(2)
                second.signal(number)
                self.assertEqual(second.wait(), 1)
                self.assertIn(f"process {first.process.pid}", second.stderr)
                self.assertEqual(second.trace_lines(), [])
        first.signal(signal.SIGTERM)
        self.assertRestored(first, [])

    def test_removed_port_file_is_reported_and_the_window_goes_on(self):
        run, window = self.start_shown()
        os.unlink(run.sim)
        self.desktop.click(window, "D4")
        self.desktop.answer_message_box(window)
        self.desktop.click(window, "BitBtn1")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.trace_lines()[-4:], ["R 0x378 0x00", "W 0x378 0x10"] + restore_trace())
        # Once, though the click and both restoring writes met it: one fault.
        self.assertEqual(len([line for line in run.stderr.splitlines() if run.sim in line]), 1, run.stderr)


class WhenTheDisplayGoesAway(PortChecks):
    def start(self):
        """A desktop of its own, with Tenvaro on it: the test kills its X server."""
        desktop = Desktop()
        self.addCleanup(desktop.stop)
        run = Run(TENVARO, desktop)
        self.addCleanup(run.cleanup)
        return desktop, run

    def test_x_server_killed_still_restores(self):
        desktop, run = self.start()
        [window] = desktop.wait_for_windows()
        desktop.click(window, "D6")
        desktop.kill_server()
        # Qt ends the process itself when its display goes.
        self.assertRestored(run, ["R 0x378 0x00", "W 0x378 0x40"], exit_code=1)

    def test_x_server_killed_with_the_port_gone_reports_the_failed_restore_on_stderr(self):
        # The message boxes are gone with the display: the failure of the
        # restore can only be told on stderr, and must not crash the exit.
        desktop, run = self.start()
        desktop.wait_for_windows()
        os.unlink(run.sim)
        desktop.kill_server()
        self.assertEqual(run.wait(), 1, run.stderr)
        self.assertEqual(run.trace_lines()[-2:], restore_trace())
        # Both restoring writes meet the same fault; it is told once.
        self.assertEqual(len([line for line in run.stderr.splitlines() if run.sim in line]), 1, run.stderr)


class WithoutADesktop(unittest.TestCase):
    def test_a_register_whose_recording_read_failed_is_not_written_back(self):
        """strace makes the second read of the port file (the control
        register's, at start) fail with EIO; every later read works. Ended
        by SIGTERM the program restores; killed, its port's owner does.
        Either says, at start and at the end, that the control register is
        not put back; the owner never claims the whole port was."""
        if not shutil.which("strace"):
            self.skipTest("strace is missing (scripts/setup.sh installs it)")
        for name, (number, status) in {"SIGTERM": (signal.SIGTERM, 0),
                                        "SIGKILL": (signal.SIGKILL, -signal.SIGKILL)}.items():
            with self.subTest(name):
                self.check_unrecorded_control(number, status)

    def check_unrecorded_control(self, number, status):
        scratch = tempfile.mkdtemp(prefix="tenvaro-recording-")
        self.addCleanup(shutil.rmtree, scratch, True)
        sim = os.path.join(scratch, "port")
        with open(sim, "wb") as f:
            f.write(bytes(FOUND))
        # -f: the port's owner, a child of the program, reads the file.
        run = Run("strace", sim=sim, args=["-f", "-qq", "-o", "/dev/null", "-P", sim, "-e", "trace=pread64", "-e",
                                           "inject=pread64:error=EIO:when=2", TENVARO],
                  extra_env={"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"})
        self.addCleanup(run.cleanup)
        recorded = [trace_line("R", 0x378, FOUND[0]), failed_read_line(0x37A), "W 0x378 0x00", "W 0x37A 0x05"]
        run.wait_for_trace(len(recorded))
        program = child_of(run.process.pid)
        wait_for(lambda: children_of(program), "the port's owner process")
        os.kill(program, number)
        # Its stderr is the owner's too: this waits for both.
        self.assertEqual(run.wait(), status, run.stderr)
        # Only the data register goes back; control stays as the lines left it.
        self.assertEqual(run.trace_lines()[:len(recorded)], recorded)
        self.assertEqual(run.trace_lines()[-1], trace_line("W", 0x378, FOUND[0]))
        self.assertNotIn(trace_line("W", 0x37A, FOUND[2]), run.trace_lines())
        self.assertEqual(run.port_bytes()[:2], FOUND[:2])
        self.assertIn("Input/output error", run.stderr)
        said = [line for line in run.stderr.splitlines() if "0x37A" in line and "0x378" not in line]
        self.assertEqual(len(said), 2, run.stderr)  # at start and at the end
        # Whoever restored (the program, or its guard after SIGKILL) says what it
        # left: the guard's line naming the program is followed by 0x37A's.
        lines = run.stderr.splitlines()
        for at in [i for i, line in enumerate(lines) if f"(process {program})" in line]:
            self.assertIn("0x37A", lines[at + 1] if at + 1 < len(lines) else "", run.stderr)

    def test_bad_variable_values_exit_2_before_touching_the_port(self):
        cases = {
            "TENVARO_PORTIO": ("simulated", "TENVARO_PORTIO=simulated"),
            "TENVARO_PORTIO_TRACE": ("/nonexistent-dir/trace", "TENVARO_PORTIO_TRACE"),
        }
        for variable, (value, mentioned) in cases.items():
            with self.subTest(variable):
                run = Run(TENVARO, extra_env={variable: value})
                self.addCleanup(run.cleanup)
                self.assertEqual(run.wait(), 2)
                self.assertIn(mentioned, run.stderr)
                self.assertEqual(run.port_bytes(), FOUND)
                self.assertEqual(run.trace_lines(), [])

    def test_bad_port_choices_exit_2_naming_the_value_before_touching_the_port(self):
        for value in ("", "378", "0xZZ", "0x10000", "0xFFFF", "/dev/null", "parport99"):
            with self.subTest(value=value):
                run = Run(TENVARO, extra_env={"TENVARO_PORT": value})
                self.addCleanup(run.cleanup)
                self.assertEqual(run.wait(), 2)
                self.assertIn("TENVARO_PORT=" + value + " ", run.stderr)
                self.assertEqual(run.port_bytes(), FOUND)
                self.assertEqual(run.trace_lines(), [])


if __name__ == "__main__":
    unittest.main()
