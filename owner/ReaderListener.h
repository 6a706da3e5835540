// The listening socket of a port's holder, named after its pid, and the
// read-only clients it accepted: each may ask for the three registers at
// one moment, nothing else. Only clients the kernel's peer credentials show
// as the holder's own user, or root, are kept.
//
// It does no waiting of its own: its owner puts its descriptors in a poll
// and hands it what became ready.
#pragma once

#include "FileDescriptor.h"
#include "PortBackend.h"

#include <poll.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace owner {

class ReaderListener {
public:
    // Reads the registers for a reader: data, status, control; nothing
    // when they could not be read.
    using ReadRegisters = std::function<std::optional<std::array<std::uint8_t, 3>>()>;

    // Listens on the name of the program `holder` (see listenerName) for
    // readers of the port at `base`.
    ReaderListener(ReadRegisters read, pid_t holder, std::uint32_t base);

    // Data, status and control of the port at `base`, read through `port`.
    static std::optional<std::array<std::uint8_t, 3>> registersOf(portio::PortBackend& port, std::uint32_t base);

    // Whether a peer with user id `peer` may read a port whose holder runs
    // as `own`.
    static bool mayRead(uid_t peer, uid_t own) { return peer == own || peer == 0; }

    // Appends the descriptors to wait on; handles those `ready` (from the
    // same position on) says are ready.
    void watch(std::vector<pollfd>& watched) const;
    void handle(const pollfd* ready);

private:
    void accept();
    // False when the reader went away or asked for something else.
    bool serve(int reader);

    ReadRegisters read_;
    std::uint32_t base_;
    portio::FileDescriptor listener_;
    std::vector<portio::FileDescriptor> readers_;
};

} // namespace owner
