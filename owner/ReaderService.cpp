// The readers' thread.
#include "ReaderService.h"

#include "ReaderListener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace owner {

ReaderService::ReaderService(portio::PortBackend& untraced, std::uint32_t base)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return; // no readers then; the port is driven all the same
    stopRead_.reset(ends[0]);
    stopWrite_.reset(ends[1]);
    // The program's ending signals are its main thread's to take.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this, &untraced, base] { run(untraced, base); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ReaderService::~ReaderService()
{
    // A byte, not the pipe's end: a process forked meanwhile may hold a
    // copy of the write end.
    const char stop = 1;
    if (stopWrite_)
        (void)!::write(stopWrite_.get(), &stop, 1);
    if (thread_.joinable())
        thread_.join();
}

void ReaderService::run(portio::PortBackend& untraced, std::uint32_t base)
{
    ReaderListener readers([&untraced, base] { return ReaderListener::registersOf(untraced, base); }, ::getpid(), base);
    for (;;) {
        std::vector<pollfd> watched = {{stopRead_.get(), POLLIN, 0}};
        readers.watch(watched);
        if (watched.size() == 1)
            return; // no listener: nothing to serve
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents != 0)
            return;
        readers.handle(&watched[1]);
    }
}

} // namespace owner
