// Whole registers through the controller's port access.
#include "PortLines.h"

#include "ParPort.h"
#include "PortIO.h"

namespace {

using portio::PortRegister;

std::uint32_t offsetOf(PortRegister reg)
{
    return reg == PortRegister::Data     ? ParPort::kDataOffset
           : reg == PortRegister::Status ? ParPort::kStatusOffset
                                         : ParPort::kControlOffset;
}

} // namespace

std::optional<std::uint8_t> PortLines::readRegister(PortRegister reg)
{
    const std::uint8_t value = controller_.InPort(controller_.Base() + offsetOf(reg));
    if (DlPortReadFailed())
        return std::nullopt;
    return value;
}

void PortLines::writeRegister(PortRegister reg, std::uint8_t value)
{
    controller_.OutPort(controller_.Base() + offsetOf(reg), value);
}

std::optional<RegisterValues> PortLines::read(const std::vector<const LinePin*>& lines)
{
    RegisterValues values;
    for (const auto& [reg, into] :
         {std::pair{PortRegister::Data, &values.data}, std::pair{PortRegister::Status, &values.status},
          std::pair{PortRegister::Control, &values.control}}) {
        bool needed = false;
        for (const LinePin* line : lines)
            needed = needed || line->reg == reg;
        if (!needed)
            continue;
        const std::optional<std::uint8_t> value = readRegister(reg);
        if (!value)
            return std::nullopt;
        *into = *value;
    }
    return values;
}

int PortLines::level(const LinePin& line, const RegisterValues& values)
{
    const std::uint8_t value = values.of(line.reg);
    if (line.whole())
        return value;
    return ((value & line.mask) != 0) != line.inverted ? 1 : 0;
}

bool PortLines::apply(const PortChange& change, RegisterValues* before)
{
    // Both read before either is written: a failed read writes nothing at all.
    RegisterValues found;
    for (const auto& [reg, into] :
         {std::pair{PortRegister::Data, &found.data}, std::pair{PortRegister::Control, &found.control}}) {
        if (!change.touches(reg))
            continue;
        const std::optional<std::uint8_t> value = readRegister(reg);
        if (!value)
            return false;
        *into = *value;
    }
    for (const auto& [reg, value] :
         {std::pair{PortRegister::Data, found.data}, std::pair{PortRegister::Control, found.control}}) {
        const std::uint8_t wanted = change.applied(reg, value);
        if (change.touches(reg) && wanted != value)
            writeRegister(reg, wanted);
    }
    if (before)
        *before = found;
    return true;
}
