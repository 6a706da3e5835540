"""Tenvaro among other users, tried as a careful reviewer would: as root,
with a throw-away second user made (and removed) by the suite.

Files another user planted where Tenvaro's files go are neither followed nor
written, and never stop a start where nobody named the place; borrowed root
is given up before the window exists. Skipped where the suite is not root.
"""

import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from desktop import FOUND, PINS, TENVARO, PortChecks, Run, children_of, restore_trace, start_trace, wait_for

STARTED = len(start_trace())
NOBODY = 65534
# A new simulated port: data low, an idle status, control as a printer
# driver leaves it.
IDLE = (0x00, 0x7F, 0x0C)


# LeakSanitizer's check at exit (the sanitizer build) ptraces the process,
# which the kernel refuses while strace traces it: off for those runs.
NO_LEAK_CHECK = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}


def become(uid, gid):
    def change():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return change


def status_of(pid):
    """The lines of /proc/PID/status that say who the process is."""
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
    return {key: fields[key] for key in ("Uid", "Gid", "Groups", "CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb",
                                         "NoNewPrivs")}


def lines_in(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def watches_files(pid):
    """Whether the process holds an inotify descriptor."""
    descriptors = f"/proc/{pid}/fd"
    try:
        return any(os.readlink(f"{descriptors}/{fd}") == "anon_inode:inotify" for fd in os.listdir(descriptors))
    except FileNotFoundError:
        return False


def child_of(pid):
    """The one process `pid` started (the program strace runs)."""
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        children = f.read().split()
    return int(children[0]) if children else None


@unittest.skipUnless(os.geteuid() == 0, "needs root: it makes a throw-away user and acts for others")
class AmongUsers(PortChecks):
    @classmethod
    def setUpClass(cls):
        cls.name = f"tenvaro-t{os.getpid()}"
        made = subprocess.run(["useradd", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin",
                               cls.name], capture_output=True, text=True)
        if made.returncode != 0:
            raise unittest.SkipTest(f"no throw-away user: useradd said {made.stderr.strip()}")
        entry = pwd.getpwnam(cls.name)
        cls.uid, cls.gid = entry.pw_uid, entry.pw_gid

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["userdel", cls.name], capture_output=True)

    def scratch(self, mode=0o700):
        """A directory of root's with `mode`."""
        path = tempfile.mkdtemp(prefix="tenvaro-users-")
        os.chmod(path, mode)
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def shared(self):
        """A directory of root's that the throw-away user's group may write
        in, without the sticky bit: the kernel's link protection
        (fs.protected_symlinks) covers only sticky directories anyone may
        write, so here whatever is refused is refused by Tenvaro itself."""
        path = self.scratch(0o775)
        os.chown(path, 0, self.gid)
        return path

    def start(self, binary=TENVARO, **kwargs):
        run = Run(binary, **kwargs)
        self.addCleanup(run.cleanup)
        return run

    def planted_link(self, directory, name, target, owner):
        link = os.path.join(directory, name)
        os.symlink(target, link)
        os.lchown(link, owner, owner)
        return link

    # ---- Links at the paths Tenvaro is given ----

    def test_links_at_the_named_files_are_followed_only_when_they_are_the_users_own(self):
        # (variable, whose link, its target exists): another user's is
        # refused with exit 2, naming the link and its target; root's own is
        # root's choice and is followed.
        rows = [("TENVARO_PORTIO_TRACE", "other", True), ("TENVARO_PORTIO_SIM", "other", True),
                ("TENVARO_PORTIO_TRACE", "other", False), ("TENVARO_PORTIO_SIM", "other", False),
                ("TENVARO_PORTIO_TRACE", "own", True)]
        for variable, whose, exists in rows:
            with self.subTest(variable=variable, whose=whose, target_exists=exists):
                shared = self.shared()
                target = os.path.join(self.scratch(), "target")  # in a directory only root may write
                if exists:
                    with open(target, "wb") as f:
                        f.write(b"precious\n")
                link = self.planted_link(shared, "file", target, self.uid if whose == "other" else 0)
                run = self.start(extra_env={variable: link})
                if whose == "own":  # the trace goes to the target
                    wait_for(lambda: len(lines_in(target)) > STARTED, "the start in the target")
                    run.signal(signal.SIGTERM)
                    self.assertEqual(run.wait(), 0, run.stderr)
                    self.assertEqual(lines_in(target), ["precious"] + start_trace() + restore_trace())
                    self.assertEqual(run.port_bytes(), FOUND)
                    continue
                self.assertEqual(run.wait(), 2, run.stderr)
                # The facts: the link refused, and its target to give instead.
                self.assertIn(link, run.stderr)
                self.assertIn(target, run.stderr)
                self.assertEqual(run.port_bytes(), FOUND)
                self.assertEqual(run.trace_lines(), [])
                if exists:
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), b"precious\n")
                else:
                    self.assertFalse(os.path.exists(target), "a file was made through the link")

    def test_a_link_swapped_in_between_the_look_and_the_open_reaches_no_device(self):
        if not shutil.which("strace"):
            self.skipTest("strace is missing (scripts/setup.sh installs it)")
        shared = self.shared()
        trace = os.path.join(shared, "trace")
        moved = os.path.join(shared, "moved")

        def traced(*options):
            log = os.path.join(shared, f"strace-{len(options)}.log")
            open(trace, "w").close()
            run = self.start("strace", args=["-f", "-qq", "-o", log, "-e", "trace=openat", *options, TENVARO],
                             extra_env={"TENVARO_PORTIO_TRACE": trace, **NO_LEAK_CHECK})
            return run, log

        def calls_of_the_port_owner(log):
            """The openat calls, in order, of the process that looks at the
            trace: the port's owner, which alone opens the port's files."""
            with open(log) as f:
                lines = f.read().splitlines()
            looker = next(line.split()[0] for line in lines if '"trace"' in line and "O_PATH" in line)
            return [line for line in lines if line.split()[0] == looker and " openat(" in line]

        # A first run counts the program's openat calls up to the look at the trace.
        run, log = traced()
        wait_for(lambda: len(lines_in(trace)) >= STARTED, "the first run's start")
        os.kill(child_of(run.process.pid), signal.SIGTERM)
        self.assertEqual(run.wait(), 0, run.stderr)
        calls = calls_of_the_port_owner(log)
        looks = [n for n, line in enumerate(calls, 1) if '"trace"' in line and "O_PATH" in line]
        self.assertTrue(looks, "the trace was not looked at with O_PATH:\n" + "\n".join(calls[-20:]))

        # The second holds that call for a while and puts a link to a
        # terminal device in the file's place meanwhile.
        run, log = traced("-e", f"inject=openat:delay_exit=1500000:when={looks[0]}")
        program = None

        def looking():
            """The port's owner, a child of the program, holds the O_PATH
            descriptor of the trace (strace starts probes of its own first:
            not those)."""
            nonlocal program
            if run.process.poll() is not None:
                raise AssertionError(f"it ended with {run.wait()}: {run.stderr}")
            candidate = child_of(run.process.pid)
            for looker in children_of(candidate) if candidate else []:
                try:
                    descriptors = f"/proc/{looker}/fd"
                    if any(os.readlink(f"{descriptors}/{fd}") == trace for fd in os.listdir(descriptors)):
                        program = candidate
                except FileNotFoundError:
                    pass  # a probe, or a descriptor closed meanwhile
            return program is not None

        wait_for(looking, "the look at the trace", step=0.01)
        os.rename(trace, moved)
        os.symlink("/dev/ptmx", trace)
        wait_for(lambda: len(lines_in(moved)) >= STARTED, "the start in the file looked at")
        os.kill(program, signal.SIGTERM)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(lines_in(moved), start_trace() + restore_trace())
        with open(log) as f:
            text = f.read()
        self.assertRegex(text, r'openat\(\d+, "trace", [^)]*O_PATH\) = \d+ \(DELAYED\)')
        self.assertNotIn("ptmx", text, "a device was reached")

    # ---- Where nobody named a place: the default files and locks ----

    def test_files_planted_at_the_default_names_in_tmp_stop_no_start(self):
        uid, gid = self.uid, self.gid
        planted = {
            f"/tmp/tenvaro-port-378-{uid}": "fifo",         # where older versions kept the port
            f"/tmp/tenvaro-port-378-{uid}.lock": "file",
            f"/tmp/tenvaro-378-{uid}.lock": "file",
            f"/tmp/tenvaro-{uid}": "directory",             # the private directory's own name
        }

        def tidy():
            for path in list(planted) + glob.glob(f"/tmp/tenvaro-{uid}-*") + [f"/tmp/runtime-{self.name}"]:
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path, True)
                elif os.path.lexists(path):
                    os.remove(path)

        tidy()
        self.addCleanup(tidy)
        for path, kind in planted.items():
            if kind == "fifo":
                os.mkfifo(path, 0o666)
            elif kind == "file":
                open(path, "w").close()
            else:
                os.mkdir(path, 0o777)
            os.chown(path, NOBODY, NOBODY)
        before = {path: os.lstat(path) for path in planted}

        run = self.start(owner=(uid, gid), preexec_fn=become(uid, gid),
                         unset=["TENVARO_PORTIO_SIM", "XDG_RUNTIME_DIR"])
        run.wait_for_trace(STARTED)
        [private] = glob.glob(f"/tmp/tenvaro-{uid}-*")
        status = os.lstat(private)
        self.assertEqual((status.st_uid, status.st_mode & 0o7777), (uid, 0o700))
        port = os.path.join(private, "tenvaro-port-378")
        run.signal(signal.SIGTERM)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.trace_lines(), start_trace(IDLE) + restore_trace(IDLE))
        with open(port, "rb") as f:
            self.assertEqual(tuple(f.read()), IDLE)
        for path, old in before.items():
            now = os.lstat(path)
            self.assertEqual((now.st_ino, now.st_uid, now.st_mode, now.st_size),
                             (old.st_ino, old.st_uid, old.st_mode, old.st_size), path)

    # ---- Borrowed root ----

    def sudo(self):
        return {"SUDO_UID": str(self.uid), "SUDO_GID": str(self.gid), "SUDO_USER": self.name}

    def assertInvokingUser(self, pid):
        ids = f"{self.uid}\t{self.uid}\t{self.uid}\t{self.uid}"
        groups = f"{self.gid}\t{self.gid}\t{self.gid}\t{self.gid}"
        none = "0000000000000000"
        self.assertEqual(status_of(pid), {"Uid": ids, "Gid": groups, "Groups": f"{self.gid} ", "CapInh": none,
                                          "CapPrm": none, "CapEff": none, "CapBnd": none, "CapAmb": none,
                                          "NoNewPrivs": "1"})

    def test_through_sudo_the_window_runs_as_the_invoking_user_and_still_restores(self):
        run = self.start(extra_env=self.sudo(), owner=(self.uid, self.gid))
        run.wait_for_trace(STARTED)
        self.assertInvokingUser(run.process.pid)
        for path in (run.trace, run.sim + ".lock"):
            self.assertEqual(os.stat(path).st_uid, self.uid, f"{path} was made as root")
        run.signal(signal.SIGTERM)
        self.assertRestored(run)

    def test_through_sudo_root_is_given_up_before_qt_reads_anything(self):
        if not shutil.which("strace"):
            self.skipTest("strace is missing (scripts/setup.sh installs it)")
        # One log per process (-ff): the window's process and the port's
        # owner run side by side, and their calls must not interleave.
        log = os.path.join(self.scratch(), "strace")
        run = self.start("strace", args=["-ff", "-qq", "-o", log, "-e", "trace=setresuid,openat", TENVARO],
                         extra_env={**self.sudo(), **NO_LEAK_CHECK}, owner=(self.uid, self.gid))
        run.wait_for_trace(STARTED)
        os.kill(child_of(run.process.pid), signal.SIGTERM)
        self.assertRestored(run)
        calls = {}
        for path in glob.glob(log + ".*"):
            with open(path) as f:
                calls[path] = f.read().splitlines()

        def first(lines, pattern):
            return next((n for n, line in enumerate(lines) if re.search(pattern, line)), None)

        became = rf"setresuid\({self.uid}, {self.uid}, {self.uid}\)\s+= 0"
        qt = r"\"[^\"]*(/qt6/plugins/|/etc/fonts/)"
        windows = [lines for lines in calls.values() if first(lines, qt) is not None]
        self.assertEqual(len(windows), 1, "Qt read no plugin or font configuration, or in two processes")
        [window] = windows
        change = first(window, became)
        self.assertIsNotNone(change, "the window's process never became the user")
        self.assertLess(change, first(window, qt), "Qt read its files while still root")
        # The user's files are the owner's to open, after it became the user.
        for name in ("trace", "port", "port.lock"):
            look = rf'"{name}"[^)]*O_PATH'
            lookers = [lines for lines in calls.values() if first(lines, look) is not None]
            self.assertEqual(len(lookers), 1, f"the {name} file was looked at by {len(lookers)} processes")
            [looker] = lookers
            self.assertIsNot(looker, window, f"the window's process opened the {name} file")
            self.assertIsNotNone(first(looker, became), f"the process that looked at the {name} file stayed root")
            self.assertLess(first(looker, became), first(looker, look), f"the {name} file was looked at as root")

    def test_tenvaro_pins_through_sudo_runs_as_the_invoking_user(self):
        sim = os.path.join(self.scratch(0o755), "port")
        with open(sim, "wb") as f:
            f.write(bytes(FOUND))
        os.chown(sim, self.uid, self.gid)
        # Its command line goes to Qt only once root is given up.
        pins = subprocess.Popen([PINS, "-platform", "offscreen", "--sim", sim], env=dict(os.environ, **self.sudo()),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(pins.kill)
        wait_for(lambda: pins.poll() is not None or status_of(pins.pid)["Uid"].startswith(str(self.uid)),
                 "tenvaro-pins to give up root")
        # Its window watches the port file (inotify) once Qt has started with the options it was given.
        wait_for(lambda: pins.poll() is not None or watches_files(pins.pid), "tenvaro-pins to watch its port file")
        if pins.poll() is not None:
            self.fail(f"tenvaro-pins ended with {pins.returncode}: {pins.communicate()[1]}")
        self.assertInvokingUser(pins.pid)
        pins.terminate()
        pins.communicate(timeout=10)

    def test_tenvaro_pins_gives_qt_no_command_line_while_it_stays_root(self):
        # Root logged in directly keeps root: a plugin path on the command
        # line would load code as root, so Qt never sees it, and it is no
        # option of the program's either.
        plugins = self.scratch()
        environment = {k: v for k, v in os.environ.items() if k not in ("SUDO_UID", "SUDO_GID", "PKEXEC_UID")}
        done = subprocess.run([PINS, "-platformpluginpath", plugins, "--version"], capture_output=True, text=True,
                              timeout=20, env=dict(environment, QT_QPA_PLATFORM="offscreen"))
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)  # Qt took it before: 0 and the version
        self.assertIn("Unknown option", done.stderr)


if __name__ == "__main__":
    unittest.main()
