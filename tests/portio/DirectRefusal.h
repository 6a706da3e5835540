// Why DirectPort::check refuses a base, as the failure it throws.
#pragma once

#include "DirectPort.h"
#include "PortError.h"

#include <cstdint>
#include <optional>
#include <string>

// Nothing when the port at `base` may be reached directly; else the refusal.
inline std::optional<portio::PortError> directRefusal(std::uint32_t base, const std::string& ioports = "/proc/ioports",
                                                      const std::string& parportProc = "/proc/sys/dev/parport")
{
    try {
        portio::DirectPort::check(base, ioports, parportProc);
    } catch (const portio::PortError& e) {
        return e;
    }
    return std::nullopt;
}
