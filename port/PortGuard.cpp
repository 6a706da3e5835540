// The guard process: forked before Qt, waiting on a socket for the window's
// process to end.
#include "PortGuard.h"

#include "BackendSlot.h"
#include "FileDescriptor.h"
#include "PortMessages.h"
#include "ProgramName.h"
#include "QuietStderr.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The window's process's end of the socket pair; -1 without a guard, and in
// the guard itself (which is forked before this is set).
std::atomic<int> noticeEnd{-1};
std::atomic<pid_t> guardPid{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr char kRestored = 'R';
// As ps and top show the guard (at most 15 characters).
constexpr const char* kGuardName = "Tenvaro-guard";

enum class Ending {
    Restored,   // the window's process ended after it restored the port
    Unrestored, // it ended without that
    Unknown,    // the socket failed: whether it still runs cannot be told
};

// The window's process installed handlers the guard must never run (the
// crash handler would restore from here while the window still drives the
// port): every signal goes back to its default action. Every one is blocked
// already, since before the fork, and stays so; a fault of the guard's own
// still ends it, as the kernel then unblocks that signal.
void dropInheritedHandlers()
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number)
        ::sigaction(number, &byDefault, nullptr); // SIGKILL, SIGSTOP and the C library's own refuse: fine
}

// Blocks until the window's process has ended: the kernel closes its end of
// the socket then, and reading gives the end of the file.
Ending waitForTheEnd(int notices)
{
    bool restored = false;
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(notices, &byte, 1);
        if (got == 1)
            restored = restored || byte == kRestored;
        else if (got == 0)
            return restored ? Ending::Restored : Ending::Unrestored;
        else if (errno != EINTR)
            return Ending::Unknown;
    }
}

[[noreturn]] void guard(int notices, PortGuard::Restore restore, const std::string& line)
{
    dropInheritedHandlers();
    ::prctl(PR_SET_NAME, kGuardName, 0, 0, 0);
    const Ending ending = waitForTheEnd(notices);
    // Never while the window's process may still run: letting go of the
    // port's handle would release its ppdev claim too.
    if (ending == Ending::Unknown)
        ::_exit(0);
    if (ending == Ending::Unrestored)
        restore();
    // The port's handle first, then its lock, as the window's process lets
    // them go; so a Tenvaro waiting for the lock finds the port free. Only
    // then the line, which may not get through. Then _exit: the copies of
    // the window's static objects (its controller would restore once more)
    // and its exit handlers are not this process's to run.
    portio::install(nullptr);
    if (ending == Ending::Unrestored)
        portio::sayWithoutWaiting(line);
    ::_exit(0);
}

void sayUnguarded(int error)
{
    const std::string& program = portio::programName();
    std::fputs(portio::underName(program, portio::unguardedMessage(program, error)).c_str(), stderr);
}

} // namespace

void PortGuard::start(Restore restore, const std::string& leftAlone)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        sayUnguarded(errno);
        return;
    }
    portio::FileDescriptor guardEnd(ends[0]);
    portio::FileDescriptor windowEnd(ends[1]);
    const std::string& program = portio::programName();
    const std::string line = portio::underName(program, portio::guardRestoredMessage(program, ::getpid(), leftAlone));

    // Blocked from before the fork, so that no handler of the window's runs
    // in the guard before it has dropped them.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        windowEnd.reset(); // or the end of the file would never come
        guard(guardEnd.get(), restore, line);
    }
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        sayUnguarded(error);
        return;
    }
    // Kept open until the process ends, whatever else ends first: its closing
    // is what tells the guard.
    noticeEnd.store(windowEnd.release());
    guardPid.store(pid);
}

void PortGuard::stop()
{
    if (const int fd = noticeEnd.exchange(-1); fd >= 0)
        ::close(fd);
    if (const pid_t pid = guardPid.exchange(0); pid > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

void PortGuard::restored() noexcept
{
    // MSG_NOSIGNAL: a guard that is gone is no reason to die of SIGPIPE, and
    // MSG_DONTWAIT: nor to wait.
    if (const int fd = noticeEnd.load(); fd >= 0)
        (void)!::send(fd, &kRestored, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}
