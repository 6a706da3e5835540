"""Clicks far from a control's indicator and caption, under a real X server."""

import time
import unittest

from desktop import ALL_LOW, FOUND, TENVARO, Desktop, PortChecks, Run, client_rect



def inside_right_edge(control):
    """The client-area point 2 px inside the right edge of a control, halfway down."""
    left, top, width, height = client_rect(control)
    return left + width - 2, top + height // 2


INSIDE_RIGHT_EDGE = {name: inside_right_edge(name) for name in ("D1", "SLCTIN")}


class ClicksAtTheEdge(PortChecks):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.run_ = Run(TENVARO, self.desktop)
        self.addCleanup(self.run_.cleanup)
        [self.window] = self.desktop.wait_for_windows()

    def click_at(self, point):
        x0, y0 = self.desktop.client_origin(self.window)
        self.desktop.run("xdotool", "mousemove", "--sync", str(x0 + point[0]), str(y0 + point[1]), "click", "1")

    def wait_for_port(self, expected, timeout=5):
        deadline = time.monotonic() + timeout
        while self.run_.port_bytes() != expected and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.run_.port_bytes(), expected)

    def test_inside_the_right_edge_of_d1_and_slctin_reaches_the_port(self):
        data, control = ALL_LOW
        self.wait_for_port((data, FOUND[1], control))
        self.click_at(INSIDE_RIGHT_EDGE["D1"])
        self.wait_for_port((0x02, FOUND[1], control))  # pin 3 high
        self.click_at(INSIDE_RIGHT_EDGE["SLCTIN"])
        self.wait_for_port((0x02, FOUND[1], 0x03))  # pin 17 high: select in is inverted
        self.click_at(INSIDE_RIGHT_EDGE["D1"])
        self.wait_for_port((0x00, FOUND[1], 0x03))

        self.desktop.close_box(self.window)
        self.assertRestored(self.run_, [
            "R 0x378 0x00", "W 0x378 0x02",
            "R 0x37A 0x0B", "W 0x37A 0x03",
            "R 0x378 0x02", "W 0x378 0x00",
        ])


if __name__ == "__main__":
    unittest.main()
