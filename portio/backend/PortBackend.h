// The smallest interface a way of reaching the port registers has to offer.
#pragma once

#include <cstdint>
#include <optional>

namespace portio {

class PortBackend {
public:
    virtual ~PortBackend() = default;

    // The register's current content as one byte; nothing when it could not
    // be read, and the backend has then reported why (FaultReport.h). An
    // address outside the port reads 0xFF, as an empty bus does: that is a
    // read, not a failure.
    virtual std::optional<std::uint8_t> tryRead(std::uint32_t address) = 0;
    // tryRead, with a register that could not be read taken as 0xFF.
    std::uint8_t read(std::uint32_t address) { return tryRead(address).value_or(0xFF); }
    // Takes effect on the port before it returns.
    virtual void write(std::uint32_t address, std::uint8_t value) = 0;
    // The same write from a signal handler of a dying process: only
    // async-signal-safe calls (no allocation, no locks, no fault reports).
    // Best effort; a failure is lost with the process.
    virtual void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept = 0;
};

} // namespace portio
