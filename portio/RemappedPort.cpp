// The controller's register addresses, moved onto the chosen port.
#include "RemappedPort.h"

namespace portio {

RemappedPort::RemappedPort(std::unique_ptr<PortBackend> inner, std::uint32_t base)
    : inner_(std::move(inner))
    , base_(base)
{
}

std::optional<std::uint32_t> RemappedPort::target(std::uint32_t address) const
{
    const std::uint32_t offset = address - kControllerBase; // wraps for addresses below: too large
    if (offset >= kRegisters)
        return std::nullopt;
    return base_ + offset;
}

std::uint8_t RemappedPort::read(std::uint32_t address)
{
    const std::optional<std::uint32_t> at = target(address);
    return at ? inner_->read(*at) : std::uint8_t(0xFF);
}

void RemappedPort::write(std::uint32_t address, std::uint8_t value)
{
    if (const std::optional<std::uint32_t> at = target(address))
        inner_->write(*at, value);
}

} // namespace portio
