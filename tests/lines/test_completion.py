"""The bash completions the package installs, driven as bash calls them:
each program's words offered at a point of its command line."""

import os
import subprocess
import tempfile
import unittest

LINES = os.environ.get("TENVARO_LINES_BIN", "../../build/lines/tenvaro-lines")
COMPLETIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "bash-completion")


def offered(program, function, words):
    """What `function` offers for the last of `words` (the word being typed)."""
    script = (f'source "{os.path.join(COMPLETIONS, program)}"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
              f'{function}; printf "%s\\n" "${{COMPREPLY[@]}}"')
    out = subprocess.run(["bash", "--norc", "-c", script, "bash", program, *words], check=True,
                         capture_output=True, text=True).stdout
    return {line for line in out.splitlines() if line}


# Program, its completion function, the words typed (the last being typed),
# words that must be offered, words that must not.
CASES = [
    ("tenvaro-lines", "_tenvaro_lines", [""], {"list", "get", "set", "pulse", "watch", "session", "check"},
     {"D0"}),
    ("tenvaro-lines", "_tenvaro_lines", ["se"], {"set", "session"}, {"get"}),
    ("tenvaro-lines", "_tenvaro_lines", ["set", "D"], {"D0=", "D7=", "DATA="}, {"D0"}),
    ("tenvaro-lines", "_tenvaro_lines", ["set", "D3=o"], {"D3=on", "D3=off"}, {"D3=1"}),
    ("tenvaro-lines", "_tenvaro_lines", ["set", "--"], {"--for", "--keep"}, {"--interval"}),
    ("tenvaro-lines", "_tenvaro_lines", ["set", "--for", ""], {"10ms"}, {"D0="}),
    ("tenvaro-lines", "_tenvaro_lines", ["get", ""], {"BUSY", "DATA", "D0"}, {"BUSY="}),
    ("tenvaro-lines", "_tenvaro_lines", ["watch", "--"], {"--num-events", "--idle-timeout", "--interval"},
     {"--keep"}),
    ("tenvaro-lines", "_tenvaro_lines", ["pulse", ""], {"D0", "STROBE", "DATA="}, {"BUSY", "1ms"}),
    ("tenvaro-lines", "_tenvaro_lines", ["pulse", "--report", "D0", ""], {"1ms", "10ms"}, {"D0"}),
    ("tenvaro-lines", "_tenvaro_lines", ["session", ""], set(), {"D0", "get"}),
    ("tenvaro-lines", "_tenvaro_lines", ["ch"], {"check"}, {"get"}),
    ("tenvaro-lines", "_tenvaro_lines", ["check", "--"],
     {"--json", "--timing", "--count", "--loopback", "--wiring"}, {"--keep"}),
    ("tenvaro-lines", "_tenvaro_lines", ["check", "--timing", ""], {"D0", "STROBE"}, {"BUSY", "DATA"}),
    ("tenvaro-lines", "_tenvaro_lines", ["check", "--loopback", "--wiring", ""], {"A", "B"}, {"--json"}),
    ("tenvaro-pins", "_tenvaro_pins", ["--"], {"--sim", "--direct", "--help", "--version"}, set()),
    ("Tenvaro", "_tenvaro", [""], set(), {"--help"}),
]


class Completion(unittest.TestCase):
    def test_each_point_of_a_command_line_offers_its_words(self):
        for program, function, words, wanted, unwanted in CASES:
            with self.subTest(program=program, words=words):
                got = offered(program, function, words)
                self.assertLessEqual(wanted, got)
                self.assertFalse(unwanted & got, got)
                if not wanted:
                    self.assertEqual(got, set())

    def test_the_lines_offered_are_the_ones_tenvaro_lines_prints(self):
        # Its get of every line, on a scratch simulated port, names each line
        # as the pin table does; DATA, the byte, is not a pin.
        with tempfile.TemporaryDirectory() as scratch:
            env = dict(os.environ, TENVARO_PORTIO="sim", TENVARO_PORTIO_SIM=os.path.join(scratch, "port"),
                       XDG_RUNTIME_DIR=scratch)
            out = subprocess.run([LINES, "get"], check=True, capture_output=True, text=True, env=env).stdout
        printed = {line.split("=")[0] for line in out.splitlines()}
        self.assertEqual(len(printed), 17)
        lines = {word for word in offered("tenvaro-lines", "_tenvaro_lines", ["get", ""]) if not word.startswith("-")}
        self.assertEqual(lines - {"DATA"}, printed)

    def test_a_file_follows_sim(self):
        here = os.path.dirname(os.path.abspath(__file__))
        got = offered("tenvaro-pins", "_tenvaro_pins", ["--sim", os.path.join(here, "test_compl")])
        self.assertEqual(got, {os.path.join(here, "test_completion.py")})


if __name__ == "__main__":
    unittest.main()
