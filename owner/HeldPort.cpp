// Reads of a held port, one register out of the three read at once.
#include "HeldPort.h"

#include "PortLayout.h"

namespace owner {

std::optional<std::uint8_t> HeldPort::tryRead(std::uint32_t address)
{
    const std::uint32_t offset = address - base_; // wraps for addresses below: too large
    if (offset >= portio::PortLayout::kRegisterCount)
        return 0xFF; // outside the port, as an empty bus reads
    const auto registers = reader_.read();
    if (!registers)
        return std::nullopt;
    return (*registers)[offset];
}

} // namespace owner
