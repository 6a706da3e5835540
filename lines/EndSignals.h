// The signals that end tenvaro-lines (every one whose default would end the
// process quietly: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, the timers', SIGIO, SIGPWR, the limits' and the real-time ones),
// blocked from the program's first instruction and read from a signalfd, so
// that one arriving at any moment ends it through the restore, never in the
// middle of a register write. SIGPIPE is ignored: a closed output is seen as
// a failed write, or, where the program watches it, as its reader gone.
// Waiting is on a timerfd with an absolute monotonic deadline, so a pulse's
// width does not grow by the kernel's timer slack.
#pragma once

#include "FileDescriptor.h"

#include <chrono>
#include <csignal>
#include <optional>

class EndSignals {
public:
    using Clock = std::chrono::steady_clock;

    // What a wait returns when the output it watches has lost its reader (a
    // pipe whose reading end is closed); a signal's number is positive.
    static constexpr int kReaderGone = -1;

    // The signals stay blocked for the rest of the process, also after this
    // is gone: one more arriving while the program ends must not kill it
    // after its restore with another exit status.
    EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Until `deadline` (forever without one) or an ending signal: the
    // signal's number, or 0 at the deadline. With an `output`, also until
    // its reader is gone (kReaderGone).
    int waitUntil(std::optional<Clock::time_point> deadline, int output = -1);
    // Until `input` can be read (0 then) or an ending signal (its number);
    // with an `output`, also until its reader is gone (kReaderGone).
    int waitForInput(int input, int output = -1);

private:
    int wait(int input, std::optional<Clock::time_point> deadline, int output);
    void arm(Clock::time_point deadline);
    int takeSignal();

    portio::FileDescriptor signals_;
    portio::FileDescriptor timer_;
};
