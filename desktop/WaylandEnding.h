// How a program ends on Wayland once its window is gone and its own work is
// done. Qt 6.4's Wayland client can deadlock while the application object is
// freed: its event thread waits in libwayland for a read that the main
// thread has prepared and never makes, while the main thread waits for that
// thread to finish. The process then never ends, and whatever it still holds
// (the port's lock, a terminal waiting for it) stays held. On Wayland the
// program therefore ends without Qt's teardown, which frees nothing the
// system would not free at exit.
#pragma once

class WaylandEnding {
public:
    // Ends the process with `code`, its standard streams flushed, when the
    // application runs on Wayland; returns at once on any other platform, whose
    // teardown runs as usual.
    static void endWithoutTeardown(int code);
};
