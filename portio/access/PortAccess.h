// Opening the port a program asked for, from the environment (see
// BackendSelector), and the backend the two port functions reach: the one a
// PortBinding put in place. The top of the port layer; its header brings the
// slot (BackendSlot.h) and the fault report (FaultReport.h) along, since
// every user of the one needs the others.
#pragma once

#include "BackendSlot.h"
#include "FaultReport.h"
#include "PortBackend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace portio {

// A port opened: its backend, its base (the data register's address) and
// what the program should tell the user about it (the simulated port
// standing in for a missing one).
struct OpenedPort {
    std::unique_ptr<PortBackend> backend;
    std::uint32_t base = 0;
    std::string notice;
    // The same port without the trace (see Selection::untraced).
    PortBackend* untraced = nullptr;
};

// Chooses and opens the port the environment names, through `mode` (a
// TENVARO_PORTIO value) instead of the variable when given, for a tool that
// tries each way in turn. The port chosen elsewhere than 0x378 and a private
// lock are told on stderr; borrowed root is given up once the port is had.
// Throws PortError when the port cannot be had.
OpenedPort openPort(const char* mode = nullptr);

// The backend bound now; null when none is.
inline PortBackend* current() { return installed(); }

} // namespace portio
