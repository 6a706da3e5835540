// Requests to the owner, and its replies.
#include "OwnedPort.h"

#include "FaultReport.h"
#include "OwnerProtocol.h"
#include "PortMessages.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace owner {
namespace {

// The socket done() sends on: set while an owned port is in use.
std::atomic<int> doneSocket{-1};
std::atomic<bool> doneSent{false};
static_assert(std::atomic<int>::is_always_lock_free);

bool sendRequest(int fd, Op op, std::uint32_t address, std::uint8_t value) noexcept
{
    const Request request{op, value, 0, address};
    ssize_t sent;
    do
        sent = ::send(fd, &request, sizeof request, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == ssize_t(sizeof request);
}

// The reply, and the fault text after it, into `buffer`; its length, or -1.
ssize_t receiveReply(int fd, char* buffer, std::size_t size) noexcept
{
    ssize_t got;
    do
        got = ::recv(fd, buffer, size, 0);
    while (got < 0 && errno == EINTR);
    return got;
}

void tellGone() { portio::reportFault(portio::ownerGoneMessage()); }

} // namespace

OwnedPort::OwnedPort(portio::FileDescriptor socket, pid_t ownerPid)
    : socket_(std::move(socket))
    , ownerPid_(ownerPid)
{
    doneSent.store(false);
    doneSocket.store(socket_.get());
}

OwnedPort::~OwnedPort()
{
    doneSocket.store(-1);
    socket_.reset();
    int status = 0;
    while (::waitpid(ownerPid_, &status, 0) < 0 && errno == EINTR) {}
}

std::optional<Reply> OwnedPort::ask(std::uint8_t op, std::uint32_t address, std::uint8_t value)
{
    if (!sendRequest(socket_.get(), Op(op), address, value)) {
        tellGone();
        return std::nullopt;
    }
    char buffer[sizeof(Reply) + kMaxFaultText];
    const ssize_t got = receiveReply(socket_.get(), buffer, sizeof buffer);
    if (got < ssize_t(sizeof(Reply))) {
        tellGone();
        return std::nullopt;
    }
    Reply reply;
    std::memcpy(&reply, buffer, sizeof reply);
    if (reply.fault == FaultNote::Reported) {
        const std::string fault(buffer + sizeof reply, std::size_t(got) - sizeof reply);
        // The owner tells each fault once; so does this program, anew.
        portio::endFault(fault);
        portio::reportFault(fault);
    }
    return reply;
}

std::optional<std::uint8_t> OwnedPort::tryRead(std::uint32_t address)
{
    const std::optional<Reply> reply = ask(std::uint8_t(Op::Read), address, 0);
    if (!reply || !reply->ok)
        return std::nullopt;
    return reply->value;
}

void OwnedPort::write(std::uint32_t address, std::uint8_t value) { ask(std::uint8_t(Op::Write), address, value); }

void OwnedPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    const int fd = socket_.get();
    if (!sendRequest(fd, Op::Write, address, value))
        return;
    char buffer[sizeof(Reply) + kMaxFaultText];
    receiveReply(fd, buffer, sizeof buffer);
}

void OwnedPort::done() noexcept
{
    const int fd = doneSocket.load();
    if (fd < 0 || doneSent.exchange(true))
        return;
    if (!sendRequest(fd, Op::Done, 0, 0))
        return;
    char buffer[sizeof(Reply) + kMaxFaultText];
    receiveReply(fd, buffer, sizeof buffer);
}

} // namespace owner
