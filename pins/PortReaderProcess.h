// The real port's registers read in a small process of their own, so that
// the one holding the I/O permission never runs Qt.
//
// tenvaro-pins --direct takes the permission for the port's three registers
// before Qt starts (it may need root for that). Qt then reads the user's
// command line and environment, and loads plugins they name: code that,
// in a process with the permission, could write to the port or, with a
// program given CAP_SYS_RAWIO, anywhere. So the monitor forks this reader
// before Qt exists: the reader keeps the permission and does nothing but
// read the three registers when asked, over a socket pair, and send their
// bytes; the window's process lets the permission go. The reader never
// writes a register, cannot be traced by the window's process (it is not
// dumpable), and ends when its socket closes, however the window's process
// ends.
#pragma once

#include "FileDescriptor.h"
#include "PortRegisters.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace portio {
class DirectPort;
}

class PortReaderProcess {
public:
    // Forks the reader, which takes `port` (with its permission) along; this
    // process's copy of `port` is destroyed, letting the permission go.
    // Throws portio::PortError (Unavailable) when it cannot be forked.
    PortReaderProcess(std::unique_ptr<portio::DirectPort> port, std::uint32_t base);
    // Closing the socket ends the reader; it is then collected.
    ~PortReaderProcess();
    PortReaderProcess(const PortReaderProcess&) = delete;
    PortReaderProcess& operator=(const PortReaderProcess&) = delete;

    // The registers as the reader read them just now; nothing when it is gone.
    std::optional<PortRegisters> read();

private:
    portio::FileDescriptor socket_;
    pid_t pid_ = -1;
};
