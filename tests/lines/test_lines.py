"""tenvaro-lines as a shell or another program runs it, on the simulated port
with a trace: the exact port accesses each command line makes, the restore
on every ending (the guard's after kill -9), the keep option, a pulse back to
the level its line had, watch seeing a change of the status byte, a session
answering line by line, one driver per port, and bad input refused before
the port is touched."""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import desktop  # noqa: E402  (the trace format, the guard's name and line, Tenvaro's own runs)
from desktop import FOUND, guard_of, process_ended, trace_file_lines, wait_for  # noqa: E402

LINES = os.environ.get("TENVARO_LINES_BIN", "../../build/lines/tenvaro-lines")
DATA, STATUS, CONTROL = 0x378, 0x379, 0x37A


def R(address, value):
    return desktop.trace_line("R", address, value)


def W(address, value):
    return desktop.trace_line("W", address, value)


def recorded(found=FOUND):
    """The record of a command that drives lines: data, then control."""
    return [R(DATA, found[0]), R(CONTROL, found[2])]


def restored(found=FOUND):
    return desktop.restore_trace(found)


class LinesRun:
    """One tenvaro-lines in a session of its own (so a signal can go to its
    process group, as Ctrl+C does) on a simulated port whose file starts as
    `found`; its standard input is a pipe when `stdin` is True."""

    def __init__(self, *args, found=FOUND, sim=None, extra_env=None, stdin=False, owner=None, unset=()):
        self.dir = tempfile.mkdtemp(prefix="tenvaro-lines-")
        self.sim = sim or os.path.join(self.dir, "port")
        self.trace = os.path.join(self.dir, "trace")
        if not sim:
            with open(self.sim, "wb") as f:
                f.write(bytes(found))
        for path in (self.dir, self.sim) if owner else ():
            os.chown(path, *owner)
        env = dict(os.environ, TENVARO_PORTIO="sim", TENVARO_PORTIO_SIM=self.sim,
                   TENVARO_PORTIO_TRACE=self.trace, XDG_RUNTIME_DIR=self.dir)
        env.update(extra_env or {})
        for name in unset:
            env.pop(name, None)
        self.process = subprocess.Popen([LINES, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                        start_new_session=True)
        self.pending = b""
        self.stdout = ""
        self.stderr = ""

    def read_line(self, timeout=10):
        """The next line of its standard output, as soon as it is written."""
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise AssertionError(f"no line on stdout within {timeout} s (so far {self.pending!r})")
            chunk = os.read(fd, 4096)
            if not chunk:
                raise AssertionError(f"stdout ended before a line (so far {self.pending!r}): {self.finish()}")
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode()

    def send(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def wait(self, timeout=20):
        out, err = self.process.communicate(timeout=timeout)
        self.stdout = (self.pending + out).decode()
        self.pending = b""
        self.stderr = err.decode()
        return self.process.returncode

    def finish(self):
        try:
            self.wait(5)
        except subprocess.TimeoutExpired:
            pass
        return self.stderr

    def guard_pid(self, timeout=10):
        """The guard process it forked once it had recorded the port."""
        return guard_of(self.process.pid, timeout)

    def trace_lines(self):
        return trace_file_lines(self.trace)

    def port_bytes(self):
        with open(self.sim, "rb") as f:
            return tuple(f.read())

    def set_port_bytes(self, values):
        with open(self.sim, "r+b") as f:
            f.write(bytes(values))

    def cleanup(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream:
                stream.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class LinesCase(unittest.TestCase):
    def run_lines(self, *args, **kwargs):
        run = LinesRun(*args, **kwargs)
        self.addCleanup(run.cleanup)
        return run


# Command line, the port file as found, standard input, the exact trace (the
# restore included), standard output, the port file afterwards. The found
# bytes mix high and low bits; control's upper four are set.
HELD = (0x01, 0x7F, 0xE4)  # D0 high
ZERO = (0x00, 0x7F, 0xE4)  # every data line low
TRACE_TABLE = [
    ("get reads each register it needs once, writes nothing",
     ["get", "D0", "BUSY", "STROBE", "16", "ACK"], FOUND, None,
     [R(DATA, 0x5A), R(STATUS, 0x7F), R(CONTROL, 0xE4)],
     "D0=0\nBUSY=1\nSTROBE=1\nINIT=1\nACK=1\n", FOUND),
    ("get shows BUSY's pin, the opposite of its bit",
     ["get", "busy", "11"], (0x00, 0x80, 0x00), None,
     [R(STATUS, 0x80)], "BUSY=0\nBUSY=0\n", (0x00, 0x80, 0x00)),
    ("get knows the pin monitor's and the window's names",
     ["get", "PE", "sel", "ERR", "#STROBE"], FOUND, None, [R(STATUS, 0x7F), R(CONTROL, 0xE4)],
     "PAPER-OUT=1\nSELECT=1\nERROR=1\nSTROBE=1\n", FOUND),
    ("get DATA shows the byte",
     ["get", "data"], FOUND, None, [R(DATA, 0x5A)], "DATA=0x5A\n", FOUND),
    ("set writes several data lines in one write",
     ["set", "--for", "1ms", "D1=1", "D3=1", "D5=1"], ZERO, None,
     recorded(ZERO) + [R(DATA, 0x00), W(DATA, 0x2A)] + restored(ZERO),
     "D1=1\nD3=1\nD5=1\n", ZERO),
    ("set of data and control lines together writes each register once, data first",
     ["set", "--for", "1ms", "D7=1", "SLCTIN=0", "16=0"], FOUND, None,
     recorded() + [R(DATA, 0x5A), R(CONTROL, 0xE4), W(DATA, 0xDA), W(CONTROL, 0xE8)] + restored(),
     "D7=1\nSLCTIN=0\nINIT=0\n", FOUND),
    ("set writes nothing to a register it does not change",
     ["set", "--for", "1ms", "D1=on", "STROBE=high"], FOUND, None,
     recorded() + [R(DATA, 0x5A), R(CONTROL, 0xE4)] + restored(), "D1=1\nSTROBE=1\n", FOUND),
    ("set --keep records nothing, since nothing is put back, and leaves the lines set",
     ["set", "--keep", "D0=1", "AUTOFX=0"], FOUND, None,
     [R(DATA, 0x5A), R(CONTROL, 0xE4), W(DATA, 0x5B), W(CONTROL, 0xE6)],
     "D0=1\nAUTOFX=0\n", (0x5B, 0x7F, 0xE6)),
    ("set --for DATA= writes the byte, then the restore the byte found",
     ["set", "--for", "50ms", "DATA=0x2A"], FOUND, None,
     recorded() + [R(DATA, 0x5A), W(DATA, 0x2A)] + restored(), "DATA=0x2A\n", FOUND),
    ("pulse on an inverted control line goes low and back high",
     ["pulse", "1", "1ms"], FOUND, None,
     recorded() + [R(CONTROL, 0xE4), W(CONTROL, 0xE5), R(CONTROL, 0xE5), W(CONTROL, 0xE4)]
     + restored(), "", FOUND),
    ("pulse returns a high line to high, not to 0",
     ["pulse", "D0", "2ms"], HELD, None,
     recorded(HELD) + [R(DATA, 0x01), W(DATA, 0x00), R(DATA, 0x00), W(DATA, 0x01)]
     + restored(HELD), "", HELD),
    ("pulse DATA= goes to the byte and back",
     ["pulse", "DATA=42", "1ms"], FOUND, None,
     recorded() + [R(DATA, 0x5A), W(DATA, 0x2A), R(DATA, 0x2A), W(DATA, 0x5A)] + restored(), "", FOUND),
    ("a session answers each line and restores at the end of its input",
     ["session"], FOUND, "set D0=1 INIT=0\n\npulse D0 1ms\nget D0 ERROR\nfly D0\n",
     recorded() + [R(DATA, 0x5A), R(CONTROL, 0xE4), W(DATA, 0x5B), W(CONTROL, 0xE0),
                   R(DATA, 0x5B), W(DATA, 0x5A), R(DATA, 0x5A), W(DATA, 0x5B),
                   R(DATA, 0x5B), R(STATUS, 0x7F)] + restored(),
     None, FOUND),
    ("a session sets three lines in one write and clears them in another",
     ["session"], ZERO, "set D1=1 D3=1 D5=1\nset D1=0 D3=0 D5=0\n",
     recorded(ZERO) + [R(DATA, 0x00), W(DATA, 0x2A), R(DATA, 0x2A), W(DATA, 0x00)] + restored(ZERO),
     "ok\nok\n", ZERO),
    ("a session toggles lines at once, sleeps, and writes nothing after exit",
     ["session"], FOUND, "toggle D0 D1 STROBE\nsleep 1ms\nset DATA=0b00101010\nexit\nset D7=1\n",
     recorded() + [R(DATA, 0x5A), R(CONTROL, 0xE4), W(DATA, 0x59), W(CONTROL, 0xE5),
                   R(DATA, 0x59), W(DATA, 0x2A)] + restored(),
     "ok\nok\nok\nok\n", FOUND),
]


class TraceTable(LinesCase):
    def test_command_lines_against_their_traces(self):
        for name, args, found, stdin, trace, stdout, after in TRACE_TABLE:
            with self.subTest(name):
                run = self.run_lines(*args, found=found, stdin=stdin is not None)
                if stdin is not None:
                    run.send(stdin)
                self.assertEqual(run.wait(), 0, run.stderr)
                self.assertEqual(run.trace_lines(), trace)
                if stdout is not None:
                    self.assertEqual(run.stdout, stdout)
                self.assertEqual(run.port_bytes(), after)

    def test_session_answers_one_line_per_command(self):
        run = self.run_lines("session", stdin=True)
        run.send("set D2=1\n")
        self.assertEqual(run.read_line(), "ok")
        self.assertEqual(run.port_bytes()[0], 0x5E)  # set before the answer
        run.send("get D2 BUSY\n")
        self.assertEqual(run.read_line(), "D2=1 BUSY=1")
        run.send("set BUSY=1\n")
        self.assertTrue(run.read_line().startswith("error: "))
        run.send("pulse D2 1ms\n")
        self.assertEqual(run.read_line(), "ok")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.port_bytes(), FOUND)

    def test_session_skips_the_whole_of_an_over_long_line(self):
        # Past 64 KiB the line is dropped, and so is its rest up to its
        # newline: no tail of it runs as a command.
        run = self.run_lines("session", stdin=True)
        run.send("set D0=1" + " " * 70000 + "set D2=1\n")
        self.assertTrue(run.read_line().startswith("error: a line longer than 64 KiB"))
        run.send("get D0 D2\n")
        self.assertEqual(run.read_line(), "D0=0 D2=0")
        run.send("exit\n")
        self.assertEqual(run.read_line(), "ok")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.port_bytes(), FOUND)


class Endings(LinesCase):
    def start_set(self):
        run = self.run_lines("set", "D0=1", "D3=1", "STROBE=0")
        self.assertEqual([run.read_line() for _ in range(3)], ["D0=1", "D3=1", "STROBE=0"])
        self.assertEqual(run.port_bytes(), (0x5A | 0x09, 0x7F, 0xE5))
        return run

    def test_set_holds_until_a_signal_then_the_port_is_back(self):
        body = [R(DATA, 0x5A), R(CONTROL, 0xE4), W(DATA, 0x5B), W(CONTROL, 0xE5)]
        for number, to_group in ((signal.SIGTERM, False), (signal.SIGINT, True), (signal.SIGHUP, False),
                                 (signal.SIGUSR1, False), (signal.SIGUSR2, False), (signal.SIGALRM, False),
                                 (signal.SIGRTMIN + 2, False)):
            with self.subTest(signal.strsignal(number)):
                run = self.start_set()
                guard = run.guard_pid()
                if to_group:  # Ctrl+C: the whole process group, the guard included
                    os.killpg(run.process.pid, number)
                else:
                    run.process.send_signal(number)
                self.assertEqual(run.wait(), 0, run.stderr)
                self.assertEqual(run.stderr, "")
                self.assertEqual(run.trace_lines(), recorded() + body + restored())
                self.assertEqual(run.port_bytes(), FOUND)
                wait_for(lambda: process_ended(guard), "the guard to end", 5, step=0.005)

    def test_kill_9_the_guard_puts_the_port_back(self):
        run = self.start_set()
        guard = run.guard_pid()
        run.process.kill()
        wait_for(lambda: run.port_bytes() == FOUND, "the port as found", 5, step=0.002)
        self.assertEqual(run.wait(), -signal.SIGKILL)
        wait_for(lambda: process_ended(guard), "the guard to end", 5, step=0.005)
        self.assertEqual(run.trace_lines()[-2:], restored())
        self.assertIn(f"(process {run.process.pid})", run.stderr)  # the guard names the program it restored for

    def test_keep_exits_at_once_and_leaves_no_guard(self):
        run = self.run_lines("set", "--keep", "D0=1")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.port_bytes(), (0x5B, 0x7F, 0xE4))
        # Its guard, if any were left, would restore the port once it noticed.
        self.assertEqual(run.stderr, "")

    def test_a_pulse_cut_short_by_a_signal_returns_the_line_and_restores(self):
        run = self.run_lines("pulse", "D0", "60s", found=HELD)
        wait_for(lambda: run.port_bytes()[0] == 0x00, "the pulse to start", 5, step=0.002)
        run.process.send_signal(signal.SIGTERM)
        self.assertEqual(run.wait(), 1)
        self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)  # says the pulse was cut short
        self.assertEqual(run.trace_lines()[-4:], [R(DATA, 0x00), W(DATA, 0x01)] + restored(HELD))
        self.assertEqual(run.port_bytes(), HELD)


class Watch(LinesCase):
    def test_watch_prints_a_change_of_the_status_byte(self):
        run = self.run_lines("watch", "--interval", "1ms", "BUSY", "ACK")
        first = [run.read_line().split() for _ in range(2)]
        self.assertEqual([level for _, level in first], ["BUSY=1", "ACK=1"])
        before = time.monotonic()
        run.set_port_bytes((0x5A, 0xFF, 0xE4))  # BUSY's bit set: its pin low; ACK unchanged
        stamp, change = run.read_line().split()
        after = time.monotonic()
        self.assertEqual(change, "BUSY=0")
        # The same clock as CLOCK_MONOTONIC's, in seconds.
        self.assertGreaterEqual(float(stamp), before - 0.001)
        self.assertLessEqual(float(stamp), after + 0.001)
        self.assertGreaterEqual(float(stamp), float(first[1][0]))
        os.killpg(run.process.pid, signal.SIGINT)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.stdout, "")
        self.assertNotIn("W", {line[0] for line in run.trace_lines()})
        self.assertEqual(run.port_bytes(), (0x5A, 0xFF, 0xE4))


    def test_watch_ends_once_its_reader_is_gone_and_the_port_is_free(self):
        run = self.run_lines("watch")
        run.read_line()
        run.process.stdout.close()  # as head -1 does once it has its line; the inputs stay as they are
        self.assertEqual(run.process.wait(timeout=2), 0)
        after = self.run_lines("get", "BUSY", sim=run.sim)
        self.assertEqual(after.wait(), 0, after.stderr)
        self.assertEqual(after.stdout, "BUSY=1\n")

    def test_watch_ends_by_itself_after_its_number_of_changes(self):
        run = self.run_lines("watch", "--num-events", "2", "--interval", "1ms", "BUSY", "ACK")
        self.assertEqual([run.read_line().split()[1] for _ in range(2)], ["BUSY=1", "ACK=1"])
        run.set_port_bytes((0x5A, 0xFF, 0xE4))  # BUSY's bit set: its pin low
        self.assertEqual(run.read_line().split()[1], "BUSY=0")
        run.set_port_bytes((0x5A, 0xBF, 0xE4))  # ACK's bit cleared
        self.assertEqual(run.read_line().split()[1], "ACK=0")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.stdout, "")

    def test_watch_ends_by_itself_after_its_idle_time(self):
        run = self.run_lines("watch", "--idle-timeout", "50ms", "ACK")
        self.assertEqual(run.read_line().split()[1], "ACK=1")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.stdout, "")


class SessionEndings(LinesCase):
    """Each ending puts the port back and says which it was, in a line of
    its own: four endings, four different lines."""

    def session_after_one_answer(self):
        run = self.run_lines("session", stdin=True)
        run.send("set D0=1\n")
        self.assertEqual(run.read_line(), "ok")
        return run

    def test_each_ending_restores_and_says_why(self):
        def end_of_input(run):
            return run.wait()  # which closes its input first

        def exit_command(run):
            run.send("exit\n")
            self.assertEqual(run.read_line(), "ok")
            return run.wait()

        def a_signal(run):
            run.process.send_signal(signal.SIGUSR1)
            return run.wait()

        def reader_gone(run):
            run.process.stdout.close()
            code = run.process.wait(timeout=2)
            run.stderr = run.process.stderr.read().decode()
            return code

        said = set()
        for ending, code in ((end_of_input, 0), (exit_command, 0), (a_signal, 0), (reader_gone, 1)):
            with self.subTest(ending.__name__):
                run = self.session_after_one_answer()
                self.assertEqual(ending(run), code, run.stderr)
                self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                said.add(run.stderr)
                self.assertEqual(run.trace_lines()[-2:], restored())
                self.assertEqual(run.port_bytes(), FOUND)
        self.assertEqual(len(said), 4, said)


def kernel_lists_no_port():
    try:
        return not any(name.startswith("parport") for name in os.listdir("/proc/sys/dev/parport"))
    except OSError:
        return True


@unittest.skipUnless(kernel_lists_no_port(), "needs a machine whose kernel lists no parallel port")
class NoRealPort(LinesCase):
    def test_without_a_real_port_nothing_is_driven_on_the_simulated_one(self):
        for args in (["set", "D0=1"], ["pulse", "D0", "1ms"], ["get"], ["session"]):
            with self.subTest(args[0]):
                run = self.run_lines(*args, unset=("TENVARO_PORTIO",))
                self.assertEqual(run.wait(), 1)
                self.assertIn(len(run.stderr.splitlines()), (1, 2), run.stderr)
                self.assertEqual(run.stdout, "")
                self.assertEqual(run.trace_lines(), [])
                self.assertEqual(run.port_bytes(), FOUND)
                self.assertLessEqual(set(os.listdir(run.dir)), {"port", "trace"})  # no simulated port of its own

    def test_a_missing_port_fails_alike_however_it_is_named(self):
        for port in ("0x278", "parport7", "/dev/parport7"):
            with self.subTest(port):
                run = self.run_lines("get", unset=("TENVARO_PORTIO",), extra_env={"TENVARO_PORT": port})
                self.assertEqual(run.wait(), 1, run.stderr)

    def test_list_without_a_port_says_so_and_fails(self):
        run = self.run_lines("list")
        self.assertEqual(run.wait(), 1)
        self.assertEqual(run.stdout, "")
        self.assertNotEqual(run.stderr, "")
        self.assertTrue(all(line.startswith("tenvaro-lines: ") for line in run.stderr.splitlines()), run.stderr)


class OneDriverPerPort(LinesCase):
    def test_tenvaro_started_while_lines_holds_the_port_is_refused(self):
        lines = self.run_lines("set", "D1=1")
        lines.read_line()
        screen = desktop.Desktop()
        self.addCleanup(screen.stop)
        window = desktop.Run(desktop.TENVARO, screen, sim=lines.sim)
        self.addCleanup(window.cleanup)
        screen.wait_for_windows()  # its message box
        window.signal(signal.SIGTERM)
        self.assertEqual(window.wait(), 1)
        self.assertIn(f"process {lines.process.pid}", window.stderr)
        self.assertEqual(window.trace_lines(), [])
        lines.process.send_signal(signal.SIGTERM)
        self.assertEqual(lines.wait(), 0, lines.stderr)
        self.assertEqual(lines.port_bytes(), FOUND)

    def test_lines_started_while_tenvaro_holds_the_port_is_refused_at_once(self):
        window = desktop.Run(desktop.TENVARO, sim=None)
        self.addCleanup(window.cleanup)
        window.wait_for_trace(len(desktop.RECORDED))
        for args in (["set", "D0=1"], ["session"]):
            with self.subTest(args[0]):
                lines = self.run_lines(*args, sim=window.sim)
                self.assertEqual(lines.wait(timeout=5), 1)
                self.assertIn(f"process {window.process.pid}", lines.stderr)  # Tenvaro, not its port's owner
                self.assertEqual(lines.trace_lines(), [])
        window.signal(signal.SIGTERM)
        self.assertEqual(window.wait(), 0, window.stderr)
        self.assertEqual(window.port_bytes(), FOUND)


class ReadingAHeldPort(LinesCase):
    """get reads a port another program drives, through that program, at one
    moment, touching neither the port's levels nor the driver's trace."""

    def test_get_beside_a_running_set_answers_with_the_held_levels(self):
        holder = self.run_lines("set", "D0=1", "D2=1")
        holder.read_line()
        before = holder.trace_lines()
        get = self.run_lines("get", "D0", "D2", "D5", "DATA", sim=holder.sim)
        self.assertEqual(get.wait(timeout=5), 0, get.stderr)
        self.assertEqual(get.stdout.split(), ["D0=1", "D2=1", "D5=0", f"DATA=0x{FOUND[0] | 0x05:02X}"])
        self.assertEqual(get.trace_lines(), [])
        self.assertEqual(holder.trace_lines(), before)
        holder.process.send_signal(signal.SIGTERM)
        self.assertEqual(holder.wait(), 0, holder.stderr)
        self.assertEqual(holder.port_bytes(), FOUND)

    def test_get_beside_tenvaro_answers_with_the_levels_its_start_left(self):
        window = desktop.Run(desktop.TENVARO, sim=None)
        self.addCleanup(window.cleanup)
        window.wait_for_trace(len(desktop.start_trace()))
        get = self.run_lines("get", "DATA", "INIT", "BUSY", sim=window.sim)
        self.assertEqual(get.wait(timeout=5), 0, get.stderr)
        # Every line low after Tenvaro's start; BUSY as the file holds it.
        busy = 1 if FOUND[1] & 0x80 == 0 else 0
        self.assertEqual(get.stdout.split(), ["DATA=0x00", "INIT=0", f"BUSY={busy}"])
        window.signal(signal.SIGTERM)
        self.assertEqual(window.wait(), 0, window.stderr)
        self.assertEqual(window.trace_lines(), desktop.start_trace() + desktop.restore_trace())


NOBODY = (65534, 65534)  # Debian's nobody and nogroup


def status_of(pid):
    """Who the process is: /proc/PID/status's ids, capabilities and no_new_privs."""
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
    return {key: fields[key] for key in ("Uid", "Gid", "CapPrm", "CapEff", "CapBnd", "NoNewPrivs")}


@unittest.skipUnless(os.geteuid() == 0, "needs root to borrow")
class BorrowedRoot(LinesCase):
    def test_through_sudo_it_drives_the_port_as_the_invoking_user_and_restores(self):
        uid, gid = NOBODY
        run = self.run_lines("set", "D0=1", owner=NOBODY,
                             extra_env={"SUDO_UID": str(uid), "SUDO_GID": str(gid), "SUDO_USER": "nobody"})
        self.assertEqual(run.read_line(), "D0=1")
        none = "0000000000000000"
        user = {"Uid": "\t".join([str(uid)] * 4), "Gid": "\t".join([str(gid)] * 4), "CapPrm": none,
                "CapEff": none, "CapBnd": none, "NoNewPrivs": "1"}
        self.assertEqual(status_of(run.process.pid), user)
        self.assertEqual(status_of(run.guard_pid()), user)
        self.assertEqual(os.stat(run.trace).st_uid, uid, "the trace was made as root")
        run.process.send_signal(signal.SIGTERM)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.port_bytes(), FOUND)


# Command line and the word the message must show: the input refused.
BAD_INPUT = [
    (["check", "--timing", "BUSY"], "BUSY"),
    (["check", "--timing", "DATA"], "DATA"),
    (["check", "--timing"], "--timing"),
    (["check", "--count", "5"], "--count"),
    (["check", "--timing", "D0", "--count", "0"], "0"),
    (["check", "parport0"], "parport0"),
    (["fly"], "fly"),
    ([], ""),
    (["set", "D8=1"], "D8"),
    (["set", "D0=2"], "2"),
    (["set", "D0"], "D0"),
    (["set"], "set"),
    (["set", "BUSY=1"], "BUSY"),
    (["set", "12=1"], "PAPER-OUT"),
    (["set", "18=1"], "18"),
    (["set", "--frob", "D0=1"], "--frob"),
    (["set", "--keep", "--for", "1s", "D0=1"], "--keep"),
    (["pulse", "D0"], "pulse"),
    (["pulse", "D0", "10"], "10"),
    (["pulse", "D0", "0ms"], "0ms"),
    (["pulse", "D0", "-1ms"], "-1ms"),
    (["pulse", "D0", "2days"], "2days"),
    (["pulse", "ERROR", "1ms"], "ERROR"),
    (["get", "D0=1"], "D0=1"),
    (["watch", "--interval", "often"], "often"),
    (["list", "parport0"], "parport0"),
    (["--verbose"], "--verbose"),
    (["get", "\x1b[2J"], "\\x1B[2J"),
    (["set", "DATA=256"], "256"),
    (["set", "DATA=0x"], "0x"),
    (["set", "D0=yes"], "yes"),
    (["pulse", "DATA", "1ms"], "DATA"),
    (["toggle", "D0"], "toggle"),
    (["watch", "--num-events", "0"], "0"),
    (["watch", "--idle-timeout", "soon"], "soon"),
]


def prepared_machine(root):
    """A machine's /proc, /dev and /sys under `root`: parport0 at 0x378,
    free; parport1 at 0xD010 with the printer driver on it, idle; a PCI card
    at 0xC010 no driver took."""
    for name, base, devices in (("parport0", 0x378, []), ("parport1", 0xD010, ["lp0"])):
        port = os.path.join(root, "proc/sys/dev/parport", name)
        for device in devices + [""]:
            os.makedirs(os.path.join(port, "devices", device), exist_ok=True)
        for field, text in (("base-addr", f"{base}\t{base + 0x400}\n"), ("modes", "PCSPP,TRISTATE\n"),
                            ("irq", "-1\n"), ("devices/active", "none\n")):
            with open(os.path.join(port, field), "w") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "dev"), exist_ok=True)
        open(os.path.join(root, "dev", name), "w").close()
    card = os.path.join(root, "sys/bus/pci/devices/0000:04:00.0")
    os.makedirs(card)
    with open(os.path.join(card, "class"), "w") as f:
        f.write("0x070101\n")
    with open(os.path.join(card, "resource"), "w") as f:
        f.write("0x000000000000c010 0x000000000000c017 0x0000000000040101\n")


class Check(LinesCase):
    def test_check_reports_a_prepared_machine_in_text_and_json_alike(self):
        root = tempfile.mkdtemp(prefix="tenvaro-check-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        prepared_machine(root)
        runs = {form: self.run_lines("check", *args, extra_env={"TENVARO_CHECK_ROOT": root})
                for form, args in (("text", []), ("json", ["--json"]))}
        for run in runs.values():
            self.assertEqual(run.wait(), 0, run.stderr)
            self.assertEqual(run.trace_lines(), [], "check touches no port")
            self.assertEqual(run.port_bytes(), FOUND)
        report = json.loads(runs["json"].stdout)
        self.assertEqual([(p["name"], p["base"], p["default"]) for p in report["ports"]],
                         [("parport0", 0x378, True), ("parport1", 0xD010, False)])
        self.assertEqual([p["ppdev"]["user"] for p in report["ports"]], ["works", "works"])
        self.assertEqual([p["direct"]["root"] for p in report["ports"]], ["works", "held"])
        self.assertEqual(len(report["ports"][1]["holders"]), 1)
        self.assertEqual([(c["slot"], c["port"]) for c in report["cards"]], [("0000:04:00.0", None)])
        self.assertIn("io=0x378,0xd010,0xc010", report["cards"][0]["command"])
        blocks = [line for line in runs["text"].stdout.splitlines() if not line.startswith(" ")]
        self.assertEqual(blocks, ["port parport0", "port parport1", "card 0000:04:00.0"])
        self.assertIn("  command: " + report["cards"][0]["command"], runs["text"].stdout.splitlines())

    def test_timing_on_the_simulated_port_writes_only_its_line_and_restores(self):
        run = self.run_lines("check", "--timing", "D3", "--count", "200", "--json")
        self.assertEqual(run.wait(), 0, run.stderr)
        report = json.loads(run.stdout)
        self.assertEqual(report["line"], "D3")
        self.assertEqual([way["way"] for way in report["ways"]], ["sim"])
        sim = report["ways"][0]
        self.assertIsNone(sim["refused"])
        self.assertEqual(sim["writes"]["count"], 200)
        self.assertEqual(sum(b["count"] for b in sim["writes"]["histogram"]), 200)
        self.assertLessEqual(sim["writes"]["median_ns"], sim["writes"]["p99_ns"])
        self.assertLessEqual(sim["writes"]["p99_ns"], sim["writes"]["max_ns"])
        self.assertEqual(sim["pulses"]["count"], 100)
        self.assertEqual(sim["pulses"]["width_ns"], 1_000_000)
        self.assertGreaterEqual(sim["pulses"]["error_median_ns"], 0, "a pulse is never shorter than asked")
        # Only D3 moves: every data write before the restore is the byte
        # found with D3 flipped or as found; control is written only by the
        # restore.
        trace = run.trace_lines()
        self.assertEqual(trace[:2], recorded())
        self.assertEqual(trace[-2:], restored())
        writes = [line for line in trace[2:-2] if line.startswith("W")]
        self.assertEqual(len(writes), 200 + 2 * 100)
        self.assertEqual(set(writes), {W(DATA, FOUND[0] ^ 0x08), W(DATA, FOUND[0])})
        self.assertEqual(run.port_bytes(), FOUND)

    def test_timing_ended_by_a_signal_stops_puts_the_port_back_and_fails(self):
        run = self.run_lines("check", "--timing", "D0", "--count", "100000000", "--json")
        wait_for(lambda: run.port_bytes()[0] != FOUND[0], "the writes to start", 10, step=0.002)
        run.process.send_signal(signal.SIGTERM)
        self.assertEqual(run.wait(60), 1, run.stderr)
        way = json.loads(run.stdout)["ways"][0]
        self.assertEqual(way["signal"], signal.SIGTERM)
        self.assertLess(way["writes"]["count"], 100000000)
        self.assertEqual(run.trace_lines()[-2:], restored())
        self.assertEqual(run.port_bytes(), FOUND)

    def test_timing_without_a_real_port_reports_each_way_refused_and_fails(self):
        run = self.run_lines("check", "--timing", "D0", "--count", "10", "--json", unset=("TENVARO_PORTIO",),
                             extra_env={"TENVARO_PORT": "0x3BC"})
        self.assertEqual(run.wait(), 1, run.stderr)
        report = json.loads(run.stdout)
        self.assertEqual([way["way"] for way in report["ways"]], ["direct", "ppdev"])
        self.assertTrue(all(way["refused"] for way in report["ways"]))
        self.assertEqual(run.trace_lines(), [])
        self.assertEqual(run.port_bytes(), FOUND)


class BadInput(LinesCase):
    def test_bad_input_exits_2_naming_the_word_with_the_port_untouched(self):
        # The two lines' wording is the messages' own test's; here, the word
        # refused on the first line, each line under the program's name.
        for args, shown in BAD_INPUT:
            with self.subTest(args):
                run = self.run_lines(*args)
                self.assertEqual(run.wait(), 2)
                message = run.stderr.splitlines()
                self.assertEqual(len(message), 2, run.stderr)
                self.assertTrue(all(line.startswith("tenvaro-lines: ") for line in message), run.stderr)
                self.assertIn(shown, message[0])
                self.assertEqual(run.stdout, "")
                self.assertEqual(run.trace_lines(), [])
                self.assertEqual(run.port_bytes(), FOUND)

    def test_a_simulated_port_file_longer_than_a_port_is_refused(self):
        run = self.run_lines("set", "D0=1", found=FOUND + (0x00,))
        self.assertEqual(run.wait(), 2)
        self.assertIn(run.sim, run.stderr.splitlines()[0])
        self.assertEqual(run.trace_lines(), [])
        self.assertEqual(run.port_bytes(), FOUND + (0x00,))

    def test_a_bad_variable_is_refused_the_same_way(self):
        run = self.run_lines("set", "D0=1", extra_env={"TENVARO_PORT": "378"})
        self.assertEqual(run.wait(), 2)
        self.assertIn("378", run.stderr)
        self.assertEqual(run.trace_lines(), [])
        self.assertEqual(run.port_bytes(), FOUND)


if __name__ == "__main__":
    unittest.main()
