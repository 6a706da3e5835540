// Why DirectPort::check refuses a base, as text a test can search.
#pragma once

#include "DirectPort.h"
#include "PortError.h"

#include <cstdint>
#include <string>

// Empty when the port at `base` may be reached directly; else the refusal.
inline std::string directRefusal(std::uint32_t base, const std::string& ioports = "/proc/ioports")
{
    try {
        portio::DirectPort::check(base, ioports);
    } catch (const portio::PortError& e) {
        return e.what();
    }
    return "";
}
