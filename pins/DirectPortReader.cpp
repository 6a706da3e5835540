// Read-only access to the real port's registers.
#include "DirectPortReader.h"

#include "DirectPort.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortReaderProcess.h"
#include "PortText.h"

#include <cstdlib>

void DirectPortReader::check(const portio::ChosenPort& port) { portio::DirectPort::check(port.base()); }

DirectPortReader::DirectPortReader(const portio::ChosenPort& port)
    : choice_(port)
    , port_(std::make_unique<portio::DirectPort>(port.base()))
{
}

DirectPortReader::~DirectPortReader() = default;

void DirectPortReader::separate()
{
    if (port_)
        reader_ = std::make_unique<PortReaderProcess>(std::move(port_), choice_.base());
}

std::optional<PortRegisters> DirectPortReader::read()
{
    using portio::PortLayout;
    if (reader_)
        return reader_->read();
    const std::uint32_t at = choice_.base();
    return PortRegisters{port_->read(at + PortLayout::kDataOffset), port_->read(at + PortLayout::kStatusOffset),
                         port_->read(at + PortLayout::kControlOffset)};
}

void DirectPortReader::writeStatus(std::uint8_t)
{
    // The status lines are driven by what is attached, not by the computer.
    throw portio::PortError(portio::PortError::Kind::Unavailable, portio::PortError::Problem::InputsReadOnly);
}

RegisterSource::PortVariables DirectPortReader::linesVariables() const
{
    // The real port, the way the user asked for (ppdev or direct), else
    // whichever works: never the simulated one.
    const char* way = std::getenv("TENVARO_PORTIO");
    const std::string asked = way ? way : "";
    return {{"TENVARO_PORT", choice_.hexName()},
            {"TENVARO_PORTIO", asked == "ppdev" || asked == "direct" ? asked : ""}};
}

std::string DirectPortReader::description() const
{
    const std::string device = choice_.device().empty() ? "" : " (" + choice_.device() + ")";
    return "Real port " + choice_.hexName() + device + ", read directly (read-only)";
}
