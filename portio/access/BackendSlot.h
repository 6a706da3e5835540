// The one backend of the process, which the two port operations reach, and
// what choosing it at start left to tell the user. Knows nothing of how a
// backend is chosen (see BackendSelector and PortAccess).
#pragma once

#include "PortBackend.h"

#include <cstdint>
#include <memory>

namespace portio {

// The backend in place; null before one was installed.
PortBackend* installed();

// Puts `backend` in place of whatever was in use and hands the old one back.
std::unique_ptr<PortBackend> install(std::unique_ptr<PortBackend> backend);

// The backend's emergencyWrite, for signal handlers: async-signal-safe, and
// a no-op when no backend is in place or it is being destroyed.
void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept;

} // namespace portio
