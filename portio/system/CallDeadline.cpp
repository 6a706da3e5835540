// A per-thread timer signal, caught for the length of one call.
#include "CallDeadline.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace portio {
namespace {

constexpr int kSignal = SIGALRM;

// The one deadline running (claims happen one at a time, before any thread
// of the program's own exists), for the handler to tell its signal from others.
std::atomic<const CallDeadline*> running{nullptr};
std::atomic<bool> fired{false};
struct sigaction forwarded = {};

} // namespace

CallDeadline::CallDeadline(std::chrono::milliseconds delay)
{
    fired = false;
    running = this;
    struct sigaction action = {};
    action.sa_sigaction = interrupt;
    action.sa_flags = SA_SIGINFO; // no SA_RESTART: the call is to fail with EINTR
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignal, &action, &previous_);
    forwarded = previous_;

    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, kSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, &previousMask_);

    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kSignal;
    event.sigev_value.sival_ptr = this;
    event._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
        return; // no bound then: the call runs as it would without one
    armed_ = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
    itimerspec when{};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec = std::chrono::nanoseconds(delay - seconds).count();
    ::timer_settime(timer_, 0, &when, nullptr);
}

CallDeadline::~CallDeadline()
{
    // A signal already sent is delivered while the handler is still ours.
    if (armed_)
        ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    ::sigaction(kSignal, &previous_, nullptr);
    running = nullptr;
}

bool CallDeadline::expired() const { return fired; }

void CallDeadline::interrupt(int signal, siginfo_t* info, void* context)
{
    if (info && info->si_code == SI_TIMER && info->si_value.sival_ptr == running.load()) {
        fired = true;
        return;
    }
    // Someone else's signal: to whoever caught it before.
    if (forwarded.sa_flags & SA_SIGINFO) {
        if (forwarded.sa_sigaction)
            forwarded.sa_sigaction(signal, info, context);
    } else if (forwarded.sa_handler != SIG_IGN && forwarded.sa_handler != SIG_DFL && forwarded.sa_handler) {
        forwarded.sa_handler(signal);
    } else if (forwarded.sa_handler == SIG_DFL) {
        // Its default is to end the process: so it does.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

} // namespace portio
