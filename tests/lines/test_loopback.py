"""tenvaro-lines check --loopback on the simulated port wearing a loopback
plug (TENVARO_PORTIO_SIM_PLUG): each plug and fault against the verdicts of
its --json report, the exact port accesses (only the plug's outputs written,
one output high at a time, the inputs read after each step, the restore) and
the port's file afterwards, byte for byte as found. The plug is modelled
here from the connector's wiring, independently of the program."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_lines  # noqa: E402  (the program's runs on a simulated port with a trace)
from test_lines import CONTROL, DATA, STATUS, R, W  # noqa: E402

# (register, bit, inverted) for each pin the plugs use; BUSY's bit is its
# pin's opposite, as are STROBE's, AUTOFX's and SLCTIN's.
PINS = {
    1: (CONTROL, 0x01, True), 2: (DATA, 0x01, False), 3: (DATA, 0x02, False), 4: (DATA, 0x04, False),
    5: (DATA, 0x08, False), 6: (DATA, 0x10, False), 14: (CONTROL, 0x02, True), 16: (CONTROL, 0x04, False),
    17: (CONTROL, 0x08, True),
    10: (STATUS, 0x40, False), 11: (STATUS, 0x80, True), 12: (STATUS, 0x20, False), 13: (STATUS, 0x10, False),
    15: (STATUS, 0x08, False),
}
NAMES = {1: "STROBE", 2: "D0", 3: "D1", 4: "D2", 5: "D3", 6: "D4", 14: "AUTOFX", 16: "INIT", 17: "SLCTIN",
         10: "ACK", 11: "BUSY", 12: "PAPER-OUT", 13: "SELECT", 15: "ERROR"}
WIRINGS = {
    "A": [(2, 15), (3, 13), (4, 12), (5, 10), (6, 11)],
    "B": [(1, 13), (2, 15), (16, 10), (17, 11), (14, 12)],
}


def level(pin, registers):
    address, bit, inverted = PINS[pin]
    return int(bool(registers[address] & bit) != inverted)


def with_level(pin, high, registers):
    address, bit, inverted = PINS[pin]
    value = registers[address] & ~bit
    if high != inverted:
        value |= bit
    changed = dict(registers)
    changed[address] = value
    return changed


class Plug:
    """The wiring with at most one fault: ("crossed", wire, wire) or
    ("stuck", wire, level), wires by their place in the wiring."""

    def __init__(self, wiring, fault=None):
        self.wires = WIRINGS[wiring]
        self.fault = fault

    def source(self, index):
        """The output pin wire `index`'s input follows, or a fixed level."""
        if self.fault and self.fault[0] == "stuck" and self.fault[1] == index:
            return ("level", self.fault[2])
        if self.fault and self.fault[0] == "crossed" and index in self.fault[1:]:
            other = self.fault[2] if index == self.fault[1] else self.fault[1]
            return ("pin", self.wires[other][0])
        return ("pin", self.wires[index][0])

    def status(self, data, status, control):
        registers = {DATA: data, STATUS: status, CONTROL: control}
        for index, (_, input_pin) in enumerate(self.wires):
            kind, value = self.source(index)
            registers = with_level(input_pin, value if kind == "level" else level(value, registers), registers)
        return registers[STATUS]

    def found(self, data=0x5A, status=0x7F, control=0xE4):
        """A port wearing this plug: the file holds the status it gives."""
        return (data, self.status(data, status, control), control)


def expected_trace(plug, found):
    """Record, every output low, each high and low again with the inputs
    read after each step, then the restore."""
    registers = {DATA: found[0], STATUS: found[1], CONTROL: found[2]}
    trace = test_lines.recorded(found)
    steps = [None]
    for index in range(len(plug.wires)):
        steps += [index, None]
    outputs = [output for output, _ in plug.wires]
    touched = [address for address in (DATA, CONTROL) if any(PINS[pin][0] == address for pin in outputs)]
    for driven in steps:
        wanted = dict(registers)
        for index, pin in enumerate(outputs):
            wanted = with_level(pin, index == driven, wanted)
        trace += [R(address, registers[address]) for address in touched]
        trace += [W(address, wanted[address]) for address in touched if wanted[address] != registers[address]]
        registers = wanted
        registers[STATUS] = plug.status(registers[DATA], registers[STATUS], registers[CONTROL])
        trace.append(R(STATUS, registers[STATUS]))
    return trace + test_lines.restored(found)


# The plug's setting, the wiring checked, its model, and each wire's verdict
# and the outputs its input followed (by output pin), and the exit status.
CASES = [
    ("A", "A", Plug("A"), [("right", [2]), ("right", [3]), ("right", [4]), ("right", [5]), ("right", [6])], 0),
    ("A,crossed=D1/D2", "A", Plug("A", ("crossed", 1, 2)),
     [("right", [2]), ("crossed", [4]), ("crossed", [3]), ("right", [5]), ("right", [6])], 3),
    ("A,crossed=ERROR/BUSY", "A", Plug("A", ("crossed", 0, 4)),
     [("crossed", [6]), ("right", [3]), ("right", [4]), ("right", [5]), ("crossed", [2])], 3),
    ("A,stuck-high=ERROR", "A", Plug("A", ("stuck", 0, 1)),
     [("stuck-high", []), ("right", [3]), ("right", [4]), ("right", [5]), ("right", [6])], 3),
    ("A,stuck-low=D4", "A", Plug("A", ("stuck", 4, 0)),
     [("right", [2]), ("right", [3]), ("right", [4]), ("right", [5]), ("stuck-low", [])], 3),
    ("B", "B", Plug("B"),
     [("right", [1]), ("right", [2]), ("right", [16]), ("right", [17]), ("right", [14])], 0),
    ("B,crossed=STROBE/SLCTIN", "B", Plug("B", ("crossed", 0, 3)),
     [("crossed", [17]), ("right", [2]), ("right", [16]), ("crossed", [1]), ("right", [14])], 3),
]


class Loopback(test_lines.LinesCase):
    def check(self, plug_setting, wiring, found, *options):
        env = {"TENVARO_PORTIO_SIM_PLUG": plug_setting} if plug_setting else {}
        args = ["check", "--loopback", *options] + (["--wiring", wiring] if wiring != "A" else [])
        return self.run_lines(*args, found=found, extra_env=env)

    def test_each_plug_and_fault_against_its_verdicts_trace_and_file(self):
        for setting, wiring, plug, verdicts, code in CASES:
            with self.subTest(setting):
                found = plug.found()
                run = self.check(setting, wiring, found, "--json")
                self.assertEqual(run.wait(), code, run.stderr)
                self.assertEqual(run.stderr, "")
                report = json.loads(run.stdout)
                self.assertEqual(report["wiring"], wiring)
                self.assertEqual(report["result"], "right" if code == 0 else "faulty")
                wires = report["wires"]
                self.assertEqual([(w["output"]["pin"], w["input"]["pin"]) for w in wires], WIRINGS[wiring])
                self.assertEqual([(w["verdict"], [f["pin"] for f in w["follows"]]) for w in wires], verdicts)
                for wire in wires:
                    for end in [wire["output"], wire["input"], *wire["follows"]]:
                        self.assertEqual(end["line"], NAMES[end["pin"]])
                self.assertEqual(run.trace_lines(), expected_trace(plug, found))
                self.assertEqual(run.port_bytes(), found)

    def test_without_a_plug_every_input_stays_high(self):
        found = (0x5A, 0x7F, 0xE4)  # every input high: ACK, PE, SEL and ERR set, BUSY clear
        run = self.check(None, "A", found, "--json")
        self.assertEqual(run.wait(), 3, run.stderr)
        report = json.loads(run.stdout)
        self.assertEqual(report["result"], "no-plug")
        self.assertEqual({w["verdict"] for w in report["wires"]}, {"stuck-high"})
        self.assertEqual(run.port_bytes(), found)

    def test_the_text_report_names_the_crossed_pair_and_the_stuck_line(self):
        for setting, named in (("A,crossed=D1/D2", {"D1": "D2", "D2": "D1"}), ("A,stuck-low=BUSY", {"D4": "BUSY"})):
            with self.subTest(setting):
                plug = Plug("A", ("crossed", 1, 2) if "crossed" in setting else ("stuck", 4, 0))
                run = self.check(setting, "A", plug.found())
                self.assertEqual(run.wait(), 3, run.stderr)
                lines = run.stdout.splitlines()
                self.assertEqual(len(lines), 6, run.stdout)  # a line per wire and one for the plug
                for line in lines[:5]:
                    output = line.split()[0]
                    verdict = line.split(": ", 1)[1]
                    if output in named:
                        self.assertIn(named[output], verdict)
                    else:
                        self.assertEqual(verdict, "right")
                self.assertEqual(run.port_bytes(), plug.found())

    def test_bad_input_is_refused_with_the_port_untouched(self):
        found = Plug("A").found()
        for args, plug_setting in ((["check", "--loopback", "--timing", "D0"], "A"),
                                   (["check", "--loopback", "--wiring", "C"], "A"),
                                   (["check", "--loopback"], "A,stuck-high=D7"),
                                   (["check", "--loopback"], "Z")):
            with self.subTest(args=args, plug=plug_setting):
                run = self.run_lines(*args, found=found, extra_env={"TENVARO_PORTIO_SIM_PLUG": plug_setting})
                self.assertEqual(run.wait(), 2)
                # The refusal and its fix, each line under the program's name.
                self.assertEqual(len(run.stderr.splitlines()), 2, run.stderr)
                self.assertTrue(all(line.startswith("tenvaro-lines: ") for line in run.stderr.splitlines()))
                self.assertEqual(run.stdout, "")
                self.assertEqual(run.trace_lines(), [])
                self.assertEqual(run.port_bytes(), found)


if __name__ == "__main__":
    unittest.main()
