// The one backend of the process, which the two port operations reach, and
// what choosing it at start left to tell the user. Knows nothing of how a
// backend is chosen (see BackendSelector and PortAccess).
#pragma once

#include "PortBackend.h"
#include "PortError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace portio {

// The backend in place; null before one was installed.
PortBackend* installed();

// Puts `backend` in place of whatever was in use and hands the old one back.
std::unique_ptr<PortBackend> install(std::unique_ptr<PortBackend> backend);

// The backend's emergencyWrite, for signal handlers: async-signal-safe, and
// a no-op when no backend is in place or it is being destroyed.
void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept;

// What choosing the backend at start left to tell the user (see Selection).
struct StartupOutcome {
    // No backend could be had: a stand-in that touches nothing takes the
    // calls, and the program's entry ends the process as the kind says (a
    // line on stderr, or the application's message box), with its exit code.
    std::optional<PortError> failure;
    // The backend in place is not the one the user may expect (no port
    // found, so the simulated one stands in): why, and how to get the real
    // one. The application shows it before its window appears. Empty when
    // there is none.
    std::string notice;
};

void setStartupOutcome(StartupOutcome outcome);
const StartupOutcome& startupOutcome();

} // namespace portio
