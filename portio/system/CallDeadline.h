// A bound on one blocking system call of the calling thread: after the
// delay, a timer signal aimed at this thread alone interrupts the call
// (EINTR). The ppdev claim beside the printer driver needs it: the kernel
// makes such a claim wait while a print job holds the port, and Tenvaro's
// start must never hang on that.
//
// The signal is caught without SA_RESTART only while the object lives. One
// that is not this timer's (sent by someone else meanwhile) goes on to the
// handler that was there before, so nothing the program catches is lost.
#pragma once

#include <chrono>
#include <csignal>
#include <ctime>

namespace portio {

class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds delay);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    // Whether the delay has run out (so an EINTR was the deadline's).
    bool expired() const;

private:
    static void interrupt(int signal, siginfo_t* info, void* context);

    struct sigaction previous_ = {};
    sigset_t previousMask_{};
    timer_t timer_{};
    bool armed_ = false;
};

} // namespace portio
