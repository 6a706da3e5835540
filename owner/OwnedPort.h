// A port held by its owner process, as the program that started it reaches
// it: every read and write one request and its reply. Faults the owner met
// come back with the reply and are told here, as this program's own.
#pragma once

#include "FileDescriptor.h"
#include "PortBackend.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace owner {

struct Reply;

class OwnedPort : public portio::PortBackend {
public:
    OwnedPort(portio::FileDescriptor socket, pid_t ownerPid);
    // Closing the socket, with the owner's process collected: the owner
    // restores unless done() said the port is back.
    ~OwnedPort() override;
    OwnedPort(const OwnedPort&) = delete;
    OwnedPort& operator=(const OwnedPort&) = delete;

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    // The same request from a signal handler: send and receive only.
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

    // Tells the owner the port is as this program leaves it (put back, or
    // kept): it then lets it go without a restore. Async-signal-safe, for
    // the controller's restored notice; the first call counts.
    static void done() noexcept;

    pid_t ownerPid() const { return ownerPid_; }

private:
    std::optional<Reply> ask(std::uint8_t op, std::uint32_t address, std::uint8_t value);

    portio::FileDescriptor socket_;
    pid_t ownerPid_;
};

} // namespace owner
