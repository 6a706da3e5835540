// ppdev ioctls behind the byte-wide port operations.
#include "PpdevPort.h"

#include "FaultReport.h"
#include "ParportDirectory.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrintableText.h"

#include <cerrno>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace portio {
namespace {

// PPWCONTROL hands bits 0-3 to the port; bit 5 would silently turn the data
// lines into inputs, and the kernel keeps bit 4 (interrupts) for itself.
constexpr std::uint8_t kControlLines = 0x0F;

} // namespace

PpdevPort::PpdevPort(const ParportDirectory& directory, const ChosenPort& port)
    : base_(port.base())
    , claim_(directory, portOf(directory, base_), base_)
{
}

std::string PpdevPort::portOf(const ParportDirectory& directory, std::uint32_t base)
{
    const std::optional<std::string> port = directory.portAt(base);
    if (!port) {
        PortFacts facts = deviceFacts(base, "");
        facts.listed = directory.bases();
        throw PortError(PortError::Kind::Unavailable, PortError::Problem::NoPort, facts);
    }
    return *port;
}

PpdevPort::~PpdevPort() = default;

bool PpdevPort::control(unsigned long request, std::uint8_t* value, const char* what)
{
    // A run of failures (the device gone) is reported once, at its first;
    // an access that works ends the run, so a later failure is told again.
    if (::ioctl(claim_.fd(), request, value) == 0) {
        if (!fault_.empty())
            endFault(std::exchange(fault_, {}));
        return true;
    }
    const int error = errno;
    if (fault_.empty()) {
        fault_ = faultMessage(std::string(what) + " through", deviceFacts(base_, claim_.device()), error);
        reportFault(fault_);
    }
    return false;
}

std::optional<std::uint8_t> PpdevPort::tryRead(std::uint32_t address)
{
    std::uint8_t value = 0xFF;
    bool read = false;
    switch (address - base_) {
    case PortLayout::kDataOffset:
        read = control(PPRDATA, &value, "read the data register");
        break;
    case PortLayout::kStatusOffset:
        read = control(PPRSTATUS, &value, "read the status register");
        break;
    case PortLayout::kControlOffset:
        read = control(PPRCONTROL, &value, "read the control register");
        break;
    default:
        return 0xFF; // an empty ISA bus
    }
    if (!read)
        return std::nullopt;
    return value;
}

void PpdevPort::write(std::uint32_t address, std::uint8_t value)
{
    switch (address - base_) {
    case PortLayout::kDataOffset:
        control(PPWDATA, &value, "write the data register");
        break;
    case PortLayout::kControlOffset: {
        std::uint8_t lines = value & kControlLines;
        control(PPWCONTROL, &lines, "write the control register");
        break;
    }
    default:
        break; // status is read-only, and nothing else belongs to the port
    }
}

void PpdevPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    const std::uint32_t offset = address - base_;
    std::uint8_t byte = offset == PortLayout::kControlOffset ? std::uint8_t(value & kControlLines) : value;
    if (offset == PortLayout::kDataOffset)
        ::ioctl(claim_.fd(), PPWDATA, &byte);
    else if (offset == PortLayout::kControlOffset)
        ::ioctl(claim_.fd(), PPWCONTROL, &byte);
}

} // namespace portio
