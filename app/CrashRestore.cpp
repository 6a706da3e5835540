// The crash handler: restore, then die of the same signal.
#include "CrashRestore.h"

#include <atomic>
#include <cerrno>

namespace {

std::atomic<CrashRestore::Restore> restoreOnCrash{nullptr};

// Enough for the restore's few system calls, reserved up front: a handler
// may not allocate.
alignas(16) char handlerStack[64 * 1024];

void onCrash(int number)
{
    const int savedErrno = errno;
    if (CrashRestore::Restore restore = restoreOnCrash.load())
        restore();

    // The signal is blocked while this runs: raised now, it is delivered
    // with its default action as soon as the handler returns (a fault that
    // would repeat on return never gets that far).
    struct sigaction fallBack = {};
    fallBack.sa_handler = SIG_DFL;
    sigemptyset(&fallBack.sa_mask);
    ::sigaction(number, &fallBack, nullptr);
    ::raise(number);
    errno = savedErrno;
}

} // namespace

void CrashRestore::install(Restore restore)
{
    restoreOnCrash.store(restore);

    stack_t stack = {};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    const bool ownStack = ::sigaltstack(&stack, nullptr) == 0;

    struct sigaction action = {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = ownStack ? SA_ONSTACK : 0;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}
