// The guard: a small process that puts the port back when the window's
// process ended without doing so, on the endings no handler sees: SIGKILL
// (a desktop's Force Quit, systemd's final stop, the OOM killer), a library
// that ends the process with _exit (Qt's Wayland platform does when the
// compositor goes away), two threads crashing at once.
//
// It is forked once, before Qt starts and while the program is still one
// thread, after the port was recorded (and, under direct access, root given
// up): a copy of the process as it is then, it holds the port's handle (the
// ppdev descriptor with its claim, the I/O permission, the simulated port's
// file), the lock, the trace and the recorded values, and no connection to
// any display. It runs as whoever the window's process runs as. It blocks
// every signal it can, so a Ctrl+C or SIGTERM sent to the whole process group
// ends only the window's process, which restores as ever; only SIGKILL ends
// the guard early.
//
// The kernel tells it when the window's process has ended: that process holds
// the only other end of a socket pair, closed with it. Once its own restore is
// done, the window's process sends a notice on it (restored()), and the guard
// then exits without touching the port. Without the notice it runs the
// restore it was given (the crash handler's: the same two writes of the same
// values, traced as usual), lets go of the port and then of its lock, says
// so in one line on stderr without ever waiting for it (a line lost to a
// full pipe or a paused terminal is lost; a port held meanwhile would not
// be), and exits. If the guard is gone, the window's
// process goes on and restores by itself.
#pragma once

#include <string>

class PortGuard {
public:
    using Restore = void (*)() noexcept;

    // Forks the guard; `restore` is what it runs when the window's process
    // ended without restoring; `leftAlone` is what that restore cannot put
    // back (ParPort::EndFault), for its line to say. Its lines name the
    // program as portio::programName() does. When it cannot be made, a line
    // on stderr says so and the program goes on without it.
    static void start(Restore restore, const std::string& leftAlone = "");

    // Tells the guard the port is back as found. Async-signal-safe; does
    // nothing without a guard, inside the guard, or once it is gone.
    static void restored() noexcept;

    // For a program that takes the port more than once (one way after
    // another): lets the guard go, once the port was put back and let go by
    // this process, and waits until it has let go of its copies of the
    // port's handle and lock. Without the restored notice first, the guard
    // restores (which is right: the port was not put back).
    static void stop();
};
