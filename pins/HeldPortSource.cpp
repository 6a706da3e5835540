// Reading a held port through its owner.
#include "HeldPortSource.h"

#include "PortError.h"

std::unique_ptr<HeldPortSource> HeldPortSource::find(const portio::ChosenPort& port)
{
    std::optional<owner::HeldPortReader> reader = owner::HeldPortReader::forPort(port.base());
    if (!reader)
        return nullptr;
    return std::unique_ptr<HeldPortSource>(new HeldPortSource(port, std::move(*reader)));
}

std::optional<PortRegisters> HeldPortSource::read()
{
    const auto registers = reader_.read();
    if (!registers)
        return std::nullopt;
    return PortRegisters{(*registers)[0], (*registers)[1], (*registers)[2]};
}

void HeldPortSource::writeStatus(std::uint8_t)
{
    throw portio::PortError(portio::PortError::Kind::Unavailable, portio::PortError::Problem::InputsReadOnly);
}

std::string HeldPortSource::description() const
{
    const std::string device = port_.device().empty() ? "" : " (" + port_.device() + ")";
    return "Real port " + port_.hexName() + device + ", read through the program driving it (read-only)";
}
