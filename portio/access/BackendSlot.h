// The one backend of the process, which the two port operations reach, and
// what choosing it at start left to tell the user. Knows nothing of how a
// backend is chosen (see BackendSelector and PortAccess).
#pragma once

#include "PortBackend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace portio {

// The backend in place; null before one was installed.
PortBackend* installed();

// Puts `backend` in place of whatever was in use and hands the old one back.
std::unique_ptr<PortBackend> install(std::unique_ptr<PortBackend> backend);

// The backend's emergencyWrite, for signal handlers: async-signal-safe, and
// a no-op when no backend is in place or it is being destroyed.
void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept;

// What choosing the backend at start left to tell the user (see Selection):
// `notice` when the backend in place is not the one asked for (no port
// found, so the simulated one stands in), `failure` when the port asked for
// cannot be had (a stand-in that touches nothing takes the calls).
void setStartupOutcome(std::string notice, std::string failure);

// The notice: why, and how to get the real one. The application shows it
// before its window appears. Empty when there is none.
std::string startupNotice();

// The failure: why, and how to fix it. The port has not been touched; the
// application shows this and exits with code 1. Empty when there is none.
std::string startupFailure();

} // namespace portio
