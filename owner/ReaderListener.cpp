// Accepting and serving read-only clients.
#include "ReaderListener.h"

#include "OwnerProtocol.h"
#include "PortLayout.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace owner {
namespace {

portio::FileDescriptor listenAsHolder(pid_t holder)
{
    // Non-blocking, so an accept4 that finds no connection waiting returns at once instead of
    // stalling the owner's poll loop.
    portio::FileDescriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return {};
    const std::string name = listenerName(holder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    // The name is abstract (it starts with a NUL), so its length is counted exactly, with no
    // terminator: "\0tenvaro-owner-1234" gives the offset of sun_path plus 19.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
    // Without its name (taken by someone else) the port is still driven;
    // only readers cannot find it, and say so.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(socket.get(), 4) != 0)
        return {};
    return socket;
}

} // namespace

// Reads base+0 up to kRegisterCount in turn; one failed read gives nothing rather than a partial
// set.
std::optional<std::array<std::uint8_t, 3>> ReaderListener::registersOf(portio::PortBackend& port, std::uint32_t base)
{
    std::array<std::uint8_t, 3> bytes{};
    for (std::uint32_t offset = 0; offset < portio::PortLayout::kRegisterCount; ++offset) {
        const std::optional<std::uint8_t> value = port.tryRead(base + offset);
        if (!value)
            return std::nullopt;
        bytes[offset] = *value;
    }
    return bytes;
}

ReaderListener::ReaderListener(ReadRegisters read, pid_t holder, std::uint32_t base)
    : read_(std::move(read))
    , base_(base)
    , listener_(listenAsHolder(holder))
{
}

// The listener goes first, then each reader in order, so handle() finds the listener at ready[0]
// and reader i at ready[1 + i].
void ReaderListener::watch(std::vector<pollfd>& watched) const
{
    if (!listener_)
        return;
    watched.push_back({listener_.get(), POLLIN, 0});
    for (const portio::FileDescriptor& reader : readers_)
        watched.push_back({reader.get(), POLLIN, 0});
}

void ReaderListener::handle(const pollfd* ready)
{
    if (!listener_)
        return;
    // The readers first, as watch() listed them, before accept() adds any.
    for (std::size_t index = readers_.size(); index-- > 0;)
        if (ready[1 + index].revents != 0 && !serve(readers_[index].get()))
            readers_.erase(readers_.begin() + std::ptrdiff_t(index));
    if ((ready[0].revents & POLLIN) != 0)
        accept();
}

void ReaderListener::accept()
{
    portio::FileDescriptor reader(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!reader)
        return;
    ucred peer{};
    socklen_t length = sizeof peer;
    // The peer's uid, taken from the kernel, must pass mayRead against this process's real uid.
    if (::getsockopt(reader.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || !mayRead(peer.uid, ::getuid()))
        return; // closed: the peer reads the end of the stream
    readers_.push_back(std::move(reader));
}

bool ReaderListener::serve(int reader)
{
    Request request;
    ssize_t got;
    do
        got = ::recv(reader, &request, sizeof request, 0);
    while (got < 0 && errno == EINTR);
    // A short message, the end of the stream or any op but Registers ends that reader: handle()
    // erases it and its descriptor closes.
    if (got != ssize_t(sizeof request) || request.op != Op::Registers)
        return false;
    Reply reply;
    reply.base = base_;
    if (const auto registers = read_()) {
        std::memcpy(reply.registers, registers->data(), registers->size());
    } else {
        reply.ok = false;
    }
    // A reply not sent whole also drops the reader.
    return ::send(reader, &reply, sizeof reply, MSG_NOSIGNAL) == ssize_t(sizeof reply);
}

} // namespace owner
