// Connecting to a port's owner as a reader.
#include "HeldPortReader.h"

#include "LockHolder.h"
#include "OwnerProtocol.h"
#include "PortText.h"

#include <sys/stat.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace owner {

std::optional<HeldPortReader> HeldPortReader::connect(pid_t holder)
{
    portio::FileDescriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket)
        return std::nullopt;
    const std::string name = listenerName(holder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return std::nullopt;
    // Anyone may take a name: only the holder itself or the owner it
    // started, of this user or root, is believed.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        portio::programHolding(peer.pid) != holder || (peer.uid != ::getuid() && peer.uid != 0))
        return std::nullopt;
    HeldPortReader reader(std::move(socket));
    if (!reader.read())
        return std::nullopt; // it does not answer as a holder does
    return reader;
}

std::optional<HeldPortReader> HeldPortReader::forPort(std::uint32_t base, const portio::ParportDirectory& directory,
                                                      const std::string& lockDirectory)
{
    std::vector<std::string> locked;
    if (const std::optional<std::string> port = directory.portAt(base))
        locked.push_back(directory.devicePath(*port));
    locked.push_back(lockDirectory + "/tenvaro-" + portio::fileTag(base) + ".lock");
    for (const std::string& path : locked) {
        struct stat status = {};
        if (::stat(path.c_str(), &status) != 0)
            continue;
        const std::optional<long> holder = portio::lockHolder(status.st_dev, status.st_ino);
        if (!holder || *holder <= 0)
            continue;
        if (std::optional<HeldPortReader> reader = connect(pid_t(portio::programHolding(*holder))))
            return reader;
    }
    return std::nullopt;
}

std::optional<std::array<std::uint8_t, 3>> HeldPortReader::read()
{
    const Request request{Op::Registers, 0, 0, 0};
    if (::send(socket_.get(), &request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request))
        return std::nullopt;
    char buffer[sizeof(Reply) + kMaxFaultText];
    ssize_t got;
    do
        got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    while (got < 0 && errno == EINTR);
    if (got < ssize_t(sizeof(Reply)))
        return std::nullopt;
    Reply reply;
    std::memcpy(&reply, buffer, sizeof reply);
    base_ = reply.base;
    if (!reply.ok)
        return std::nullopt;
    return std::array<std::uint8_t, 3>{reply.registers[0], reply.registers[1], reply.registers[2]};
}

} // namespace owner
