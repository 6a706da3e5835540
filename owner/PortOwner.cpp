// The owner's loop: the driving client, its end, and the readers.
#include "PortOwner.h"

#include "FaultReport.h"
#include "OwnerProtocol.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "ProgramName.h"
#include "QuietStderr.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace owner {
namespace {

using portio::FileDescriptor;
using portio::PortLayout;

int pidfdOf(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

// One request from the client's socket and the process that sent it.
// Nothing at the end of the stream or on an error.
std::optional<Request> receive(int fd, pid_t& sender)
{
    Request request;
    iovec part{&request, sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    sender = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS) {
            ucred credentials;
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            sender = credentials.pid;
        }
    if (std::size_t(got) != sizeof request)
        sender = -1; // no request of the client's own
    return request;
}

void send(int fd, const Reply& reply, const std::string& fault)
{
    std::string bytes(reinterpret_cast<const char*>(&reply), sizeof reply);
    bytes += fault;
    ssize_t sent;
    do
        sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
}

// Index into the recorded registers: 0 data, 1 control; nothing for another address.
std::optional<std::size_t> recordedIndex(std::uint32_t address, std::uint32_t base)
{
    if (address == base + PortLayout::kDataOffset)
        return 0;
    if (address == base + PortLayout::kControlOffset)
        return 1;
    return std::nullopt;
}

} // namespace

PortOwner::PortOwner(std::unique_ptr<portio::PortBackend> backend, portio::PortBackend& untraced, std::uint32_t base,
                     FileDescriptor client, pid_t clientPid)
    : backend_(std::move(backend))
    , untraced_(untraced)
    , base_(base)
    , client_(std::move(client))
    , clientGone_(pidfdOf(clientPid))
    , clientPid_(clientPid)
    , readers_([this] { return registers(); }, clientPid, base)
{
    // The program set SO_PASSCRED on this end before the owner ran: every
    // request it sends comes with its pid.
    // A fault met while serving goes back with the reply: the client tells it.
    portio::setFaultHandler([this](const std::string& message) { pendingFault_ = message; });
}

PortOwner::~PortOwner() { portio::setFaultHandler(nullptr); }

void PortOwner::serve()
{
    // The client may have ended before its pidfd was taken: then it is gone.
    bool going = clientGone_ && ::getppid() == clientPid_;
    while (going && !done_) {
        std::vector<pollfd> watched = {{client_.get(), POLLIN, 0}, {clientGone_.get(), POLLIN, 0}};
        readers_.watch(watched);
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The client's requests first: those it sent before it ended still count.
        if (watched[0].revents != 0)
            going = serveClient();
        else if (watched[1].revents != 0)
            going = false;
        if (going && !done_ && watched.size() > 2)
            readers_.handle(&watched[2]);
    }
    if (!done_)
        restore();
}

bool PortOwner::serveClient()
{
    pid_t sender = -1;
    const std::optional<Request> request = receive(client_.get(), sender);
    if (!request)
        return false;
    // A process the client left behind with a copy of its socket, or one it
    // handed the socket to, is not the client.
    if (sender != clientPid_)
        return true;
    const Reply reply = answer(*request);
    send(client_.get(), reply, std::exchange(pendingFault_, {}));
    return true;
}

Reply PortOwner::answer(const Request& request)
{
    Reply reply;
    const std::optional<std::size_t> recorded = recordedIndex(request.address, base_);
    switch (request.op) {
    case Op::Read:
        if (const std::optional<std::uint8_t> value = backend_->tryRead(request.address)) {
            reply.value = *value;
            if (recorded && !written_[*recorded] && !recorded_[*recorded])
                recorded_[*recorded] = value;
        } else {
            reply.ok = false;
            reply.value = 0xFF;
        }
        break;
    case Op::Write:
        if (recorded)
            written_[*recorded] = true;
        backend_->write(request.address, request.value);
        break;
    case Op::Registers:
        if (const auto now = registers())
            std::memcpy(reply.registers, now->data(), now->size());
        else
            reply.ok = false;
        break;
    case Op::Done:
        done_ = true;
        break;
    }
    if (!pendingFault_.empty()) {
        reply.fault = FaultNote::Reported;
        if (pendingFault_.size() > kMaxFaultText)
            pendingFault_.resize(kMaxFaultText);
        reply.faultLength = std::uint16_t(pendingFault_.size());
    }
    return reply;
}

std::optional<std::array<std::uint8_t, 3>> PortOwner::registers()
{
    return ReaderListener::registersOf(untraced_, base_);
}

void PortOwner::restore()
{
    portio::setFaultHandler(nullptr); // to stderr now: the client is gone
    if (!recorded_[0] && !recorded_[1])
        return; // it never read the port, so never drove it
    if (recorded_[0])
        backend_->write(base_ + PortLayout::kDataOffset, *recorded_[0]);
    if (recorded_[1])
        backend_->write(base_ + PortLayout::kControlOffset, *recorded_[1]);
    std::vector<std::uint32_t> left;
    if (!recorded_[0])
        left.push_back(base_ + PortLayout::kDataOffset);
    if (!recorded_[1])
        left.push_back(base_ + PortLayout::kControlOffset);
    const std::string leftAlone = left.empty() ? "" : portio::notRestoredMessage(left);
    backend_.reset(); // the port is free before anyone reads the line
    const std::string& program = portio::programName();
    portio::sayWithoutWaiting(portio::underName(program, portio::guardRestoredMessage(program, clientPid_, leftAlone)));
}

} // namespace owner
