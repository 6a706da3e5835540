// Read-only clients served from a thread of a program that holds the port
// itself (tenvaro-lines while it drives): the same listener the owner
// process serves them with (see ReaderListener), its own poll loop, and a
// pipe that stops it. The reads go to the port without the trace.
#pragma once

#include "FileDescriptor.h"
#include "PortBackend.h"

#include <cstdint>
#include <thread>

namespace owner {

class ReaderService {
public:
    // Serves from now on; `untraced` must outlive the service.
    ReaderService(portio::PortBackend& untraced, std::uint32_t base);
    // Stops the thread and closes every reader's socket.
    ~ReaderService();
    ReaderService(const ReaderService&) = delete;
    ReaderService& operator=(const ReaderService&) = delete;

private:
    void run(portio::PortBackend& untraced, std::uint32_t base);

    portio::FileDescriptor stopRead_;
    portio::FileDescriptor stopWrite_;
    std::thread thread_;
};

} // namespace owner
