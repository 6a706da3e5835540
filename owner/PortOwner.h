// The one process that holds a port for a program: it has the backend (the
// ppdev claim or the I/O permission, the lock, the trace) and reads and
// writes the port for that program over the socket pair it was started
// with. Only requests the kernel says come from that very process are
// served, so a process it leaves behind with a copy of the socket reaches
// nothing.
//
// When the program is gone (the kernel says so through a pidfd, however it
// ended) without having said the port is as it leaves it, the owner writes
// back the two registers as the program first read them, in the order the
// controller does (data, then control), lets the port go, says so on
// stderr and ends.
//
// Read-only clients (a pin monitor, `tenvaro-lines get`) are served beside
// it through a ReaderListener, with reads the trace does not record: the
// trace is the driving program's.
#pragma once

#include "FileDescriptor.h"
#include "PortBackend.h"
#include "ReaderListener.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace owner {

struct Request;
struct Reply;

class PortOwner {
public:
    // `untraced` reads the same port without the trace (the backend
    // below it; `backend` itself when there is no trace).
    PortOwner(std::unique_ptr<portio::PortBackend> backend, portio::PortBackend& untraced, std::uint32_t base,
              portio::FileDescriptor client, pid_t clientPid);
    ~PortOwner();
    PortOwner(const PortOwner&) = delete;
    PortOwner& operator=(const PortOwner&) = delete;

    // Serves until the client is gone or done; then lets the port go.
    void serve();

private:
    bool serveClient();
    Reply answer(const Request& request);
    void restore();
    std::optional<std::array<std::uint8_t, 3>> registers();

    std::unique_ptr<portio::PortBackend> backend_;
    portio::PortBackend& untraced_;
    std::uint32_t base_;
    portio::FileDescriptor client_;
    portio::FileDescriptor clientGone_; // a pidfd of the client
    pid_t clientPid_;
    ReaderListener readers_;
    bool done_ = false;
    // The data and control registers as the client first read them, before
    // it wrote them: what a restore writes back.
    std::optional<std::uint8_t> recorded_[2];
    bool written_[2] = {false, false};
    std::string pendingFault_;
};

} // namespace owner
