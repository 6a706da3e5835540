// The signals that end tenvaro-lines (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// blocked from the program's first instruction and read from a signalfd, so
// that one arriving at any moment ends it through the restore, never in the
// middle of a register write. SIGPIPE is ignored: a closed output is seen as
// a failed write. Waiting is on a timerfd with an absolute monotonic
// deadline, so a pulse's width does not grow by the kernel's timer slack.
#pragma once

#include "FileDescriptor.h"

#include <chrono>
#include <csignal>
#include <optional>

class EndSignals {
public:
    using Clock = std::chrono::steady_clock;

    // The signals stay blocked for the rest of the process, also after this
    // is gone: one more arriving while the program ends must not kill it
    // after its restore with another exit status.
    EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Until `deadline` (forever without one) or an ending signal: the
    // signal's number, or 0 at the deadline.
    int waitUntil(std::optional<Clock::time_point> deadline);
    // Until `input` can be read (0 then) or an ending signal (its number).
    int waitForInput(int input);

private:
    int wait(int input, std::optional<Clock::time_point> deadline);
    int takeSignal();

    portio::FileDescriptor signals_;
    portio::FileDescriptor timer_;
};
