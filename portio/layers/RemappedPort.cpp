// The controller's register addresses, moved onto the chosen port.
#include "RemappedPort.h"

namespace portio {

RemappedPort::RemappedPort(std::unique_ptr<PortBackend> inner, std::uint32_t base)
    : inner_(std::move(inner))
    , base_(base)
{
}

std::optional<std::uint32_t> RemappedPort::target(std::uint32_t address) const noexcept
{
    const std::uint32_t offset = address - PortLayout::kStandardBase; // wraps for addresses below: too large
    if (offset >= PortLayout::kRegisterCount)
        return std::nullopt;
    return base_ + offset;
}

std::optional<std::uint8_t> RemappedPort::tryRead(std::uint32_t address)
{
    const std::optional<std::uint32_t> at = target(address);
    return at ? inner_->tryRead(*at) : std::uint8_t(0xFF);
}

void RemappedPort::write(std::uint32_t address, std::uint8_t value)
{
    if (const std::optional<std::uint32_t> at = target(address))
        inner_->write(*at, value);
}

// Only arithmetic on the way: safe in a signal handler like the inner write.
void RemappedPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    if (const std::optional<std::uint32_t> at = target(address))
        inner_->emergencyWrite(*at, value);
}

} // namespace portio
