// signalfd and timerfd under one poll.
#include "EndSignals.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// Every signal whose default ends the process without a core dump's
// meaning (the crash signals end it at once; the guard restores then). The
// C library's own real-time signals are refused by sigaddset and stay as
// they are.
sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                       SIGXCPU, SIGXFSZ, SIGSTKFLT})
        sigaddset(&set, number);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        sigaddset(&set, number);
    return set;
}

} // namespace

EndSignals::EndSignals()
{
    const sigset_t set = endingSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    signals_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    // Wake-ups of poll itself exactly when asked, too.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

int EndSignals::waitUntil(std::optional<Clock::time_point> deadline, int output) { return wait(-1, deadline, output); }

int EndSignals::waitForInput(int input, int output) { return wait(input, std::nullopt, output); }

void EndSignals::arm(Clock::time_point deadline)
{
    // steady_clock is CLOCK_MONOTONIC on Linux.
    const auto since = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    itimerspec when = {};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec = std::chrono::nanoseconds(since - seconds).count();
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1; // zero would disarm it
    ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &when, nullptr);
}

int EndSignals::wait(int input, std::optional<Clock::time_point> deadline, int output)
{
    if (deadline)
        arm(*deadline);
    // The signals first, the timer only when armed (a stale expiry would
    // otherwise wake every wait), the input, then the output, asked for no
    // event: poll reports its error (a pipe without a reader) or hang-up
    // all the same, and nothing else.
    pollfd fds[4] = {{signals_.get(), POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    nfds_t count = 1;
    const nfds_t timerAt = deadline ? count++ : 0;
    const nfds_t inputAt = input >= 0 ? count++ : 0;
    const nfds_t outputAt = output >= 0 ? count++ : 0;
    if (timerAt)
        fds[timerAt] = {timer_.get(), POLLIN, 0};
    if (inputAt)
        fds[inputAt] = {input, POLLIN, 0};
    if (outputAt)
        fds[outputAt] = {output, 0, 0};
    for (;;) {
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return SIGTERM; // cannot wait: end as if asked to, through the restore
        }
        if (fds[0].revents != 0)
            if (const int number = takeSignal())
                return number;
        if (timerAt && fds[timerAt].revents != 0) {
            std::uint64_t expirations = 0;
            (void)!::read(timer_.get(), &expirations, sizeof expirations);
            return 0;
        }
        if (inputAt && fds[inputAt].revents != 0)
            return 0;
        if (outputAt && (fds[outputAt].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return kReaderGone;
    }
}

int EndSignals::takeSignal()
{
    signalfd_siginfo info = {};
    if (::read(signals_.get(), &info, sizeof info) != sizeof info)
        return 0;
    return static_cast<int>(info.ssi_signo);
}
