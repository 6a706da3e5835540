// Why DirectPort::check refuses a base, as text a test can search.
#pragma once

#include "DirectPort.h"
#include "PortError.h"

#include <cstdint>
#include <string>

// Empty when the port at `base` may be reached directly; else the refusal.
inline std::string directRefusal(std::uint32_t base, const std::string& ioports = "/proc/ioports",
                                 const std::string& parportProc = "/proc/sys/dev/parport")
{
    try {
        portio::DirectPort::check(base, ioports, parportProc);
    } catch (const portio::PortError& e) {
        return e.what();
    }
    return "";
}
