// The two port operations, forwarded to the backend in use.
#include "PortIO.h"

#include "PortAccess.h"

#include <optional>

namespace {
thread_local bool lastReadFailed = false;
} // namespace

std::uint8_t DlPortReadPortUchar(std::uint32_t address)
{
    const std::optional<std::uint8_t> value = portio::current().tryRead(address);
    lastReadFailed = !value;
    return value.value_or(0xFF);
}

bool DlPortReadFailed() { return lastReadFailed; }

void DlPortWritePortUchar(std::uint32_t address, std::uint8_t value) { portio::current().write(address, value); }

void DlPortWritePortUcharFromSignal(std::uint32_t address, std::uint8_t value) noexcept
{
    portio::emergencyWrite(address, value);
}
