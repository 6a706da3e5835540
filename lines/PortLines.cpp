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
    const std::optional<Planned> planned = plan(change);
    if (!planned)
        return false;
    carryOut(*planned);
    if (before)
        *before = planned->found;
    return true;
}

std::optional<PortLines::Planned> PortLines::plan(const PortChange& change)
{
    // Both read before either is written: a failed read writes nothing at all.
    Planned planned;
    RegisterValues& found = planned.found;
    for (const auto& [reg, into] :
         {std::pair{PortRegister::Data, &found.data}, std::pair{PortRegister::Control, &found.control}}) {
        if (!change.touches(reg))
            continue;
        const std::optional<std::uint8_t> value = readRegister(reg);
        if (!value)
            return std::nullopt;
        *into = *value;
    }
    // A register not touched is wanted as found, and so not written.
    planned.wanted.data = change.applied(PortRegister::Data, found.data);
    planned.wanted.control = change.applied(PortRegister::Control, found.control);
    return planned;
}

void PortLines::carryOut(const Planned& planned)
{
    if (planned.wanted.data != planned.found.data)
        writeRegister(PortRegister::Data, planned.wanted.data);
    if (planned.wanted.control != planned.found.control)
        writeRegister(PortRegister::Control, planned.wanted.control);
}
