// The two port operations, forwarded to the port bound now.
#include "PortIO.h"

#include "PortAccess.h"

#include <optional>

namespace {
thread_local bool lastReadFailed = false;
} // namespace

std::uint8_t DlPortReadPortUchar(std::uint32_t address)
{
    portio::PortBackend* port = portio::current();
    const std::optional<std::uint8_t> value = port ? port->tryRead(address) : std::nullopt;
    lastReadFailed = !value;
    return value.value_or(0xFF);
}

bool DlPortReadFailed() { return lastReadFailed; }

void DlPortWritePortUchar(std::uint32_t address, std::uint8_t value)
{
    if (portio::PortBackend* port = portio::current())
        port->write(address, value);
}

void DlPortWritePortUcharFromSignal(std::uint32_t address, std::uint8_t value) noexcept
{
    portio::emergencyWrite(address, value);
}
