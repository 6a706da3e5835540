// A port another program of this user's drives, read through its owner
// (see PortOwner): the three registers at one moment, as often as asked.
// Reading never disturbs the driving program, and writes are not offered.
#pragma once

#include "FileDescriptor.h"
#include "ParportDirectory.h"

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace owner {

class HeldPortReader {
public:
    // Connects to the readers' socket of the program `holder` (the port's
    // holder, as a refusal names it). Nothing when nothing of this user's
    // (or root's) answers there, the program itself or its owner: another
    // program holds the port, or the holder refused.
    static std::optional<HeldPortReader> connect(pid_t holder);
    // The same for the port at `base`: its holder found where the kernel
    // names the holders of the files a port's owner locks (the port's
    // device, and root's lock file for a port without one).
    static std::optional<HeldPortReader> forPort(std::uint32_t base,
                                                 const portio::ParportDirectory& directory = portio::ParportDirectory(),
                                                 const std::string& lockDirectory = "/run/tenvaro");

    // Data, status and control as the owner read them just now; nothing
    // once the owner is gone or could not read them.
    std::optional<std::array<std::uint8_t, 3>> read();
    // The port's base, as its holder says.
    std::uint32_t base() const { return base_; }

private:
    explicit HeldPortReader(portio::FileDescriptor socket)
        : socket_(std::move(socket))
    {
    }
    portio::FileDescriptor socket_;
    std::uint32_t base_ = 0;
};

} // namespace owner
