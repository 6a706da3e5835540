// The reader process: a request byte in, the three register bytes out.
#include "PortReaderProcess.h"

#include "DirectPort.h"
#include "ErrnoMessage.h"
#include "PortError.h"
#include "PortLayout.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kRead = 'r';

// Whole buffers over a stream socket, through interruptions.
bool sendAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t sent = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= std::size_t(sent);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::recv(fd, bytes, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        count -= std::size_t(got);
    }
    return true;
}

[[noreturn]] void serve(int socket, portio::DirectPort& port, std::uint32_t base)
{
    using portio::PortLayout;
    // Nobody of this user's, the window's process with its plugins included,
    // may trace it and borrow its permission.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    ::prctl(PR_SET_NAME, "tenvaro-reader", 0, 0, 0);
    for (;;) {
        std::uint8_t request = 0;
        if (!receiveAll(socket, &request, 1) || request != kRead)
            ::_exit(0);
        const std::uint8_t registers[PortLayout::kRegisterCount] = {port.read(base + PortLayout::kDataOffset),
                                                                    port.read(base + PortLayout::kStatusOffset),
                                                                    port.read(base + PortLayout::kControlOffset)};
        if (!sendAll(socket, registers, sizeof registers))
            ::_exit(0);
    }
}

} // namespace

PortReaderProcess::PortReaderProcess(std::unique_ptr<portio::DirectPort> port, std::uint32_t base)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        const int error = errno;
        throw portio::PortError::fromErrno(portio::PortError::Kind::Unavailable, portio::Resource::Process,
                                           "start the process that reads the port", error);
    }
    portio::FileDescriptor mine(ends[0]);
    portio::FileDescriptor readers(ends[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        mine.reset();
        serve(readers.get(), *port, base);
    }
    if (pid_ < 0) {
        const int error = errno;
        throw portio::PortError::fromErrno(portio::PortError::Kind::Unavailable, portio::Resource::Process,
                                           "start the process that reads the port", error);
    }
    port.reset(); // the permission goes with it: this process runs Qt
    socket_ = std::move(mine);
}

PortReaderProcess::~PortReaderProcess()
{
    socket_.reset();
    if (pid_ > 0) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

std::optional<PortRegisters> PortReaderProcess::read()
{
    const std::uint8_t request = kRead;
    std::uint8_t registers[portio::PortLayout::kRegisterCount] = {};
    if (!socket_ || !sendAll(socket_.get(), &request, 1) || !receiveAll(socket_.get(), registers, sizeof registers))
        return std::nullopt;
    return PortRegisters{registers[0], registers[1], registers[2]};
}
