// ppdev ioctls behind the byte-wide port operations.
#include "PpdevPort.h"

#include "CallDeadline.h"
#include "FaultReport.h"
#include "ParportDirectory.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrintableText.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace portio {
namespace {

// PPWCONTROL hands bits 0-3 to the port; bit 5 would silently turn the data
// lines into inputs, and the kernel keeps bit 4 (interrupts) for itself.
constexpr std::uint8_t kControlLines = 0x0F;

// A claim beside an idle printer driver is granted at once; one that takes
// longer waits for a print job.
constexpr std::chrono::milliseconds kClaimWait{500};

// The device's facts, for every failure told about it.
PortFacts deviceFacts(std::uint32_t base, const std::string& device)
{
    PortFacts facts;
    facts.base = base;
    facts.device = device;
    facts.resource = Resource::ParportDevice;
    return facts;
}

[[noreturn]] void failCall(const char* operation, std::uint32_t base, const std::string& device, int error)
{
    throw PortError::systemCall(PortError::Kind::Unavailable, operation, deviceFacts(base, device), error);
}

} // namespace

PpdevPort::PpdevPort(const ParportDirectory& directory, const ChosenPort& port)
    : base_(port.base())
{
    open(directory);
}

void PpdevPort::open(const ParportDirectory& directory)
{
    const std::optional<std::string> port = directory.portAt(base_);
    if (!port) {
        PortFacts facts = deviceFacts(base_, "");
        facts.listed = directory.bases();
        throw PortError(PortError::Kind::Unavailable, PortError::Problem::NoPort, facts);
    }
    device_ = directory.devicePath(*port);
    openDevice();
    if (claimExclusively())
        return;
    // Refused since others are registered. The printer driver alone, idle,
    // lets a claim beside it through at once, and the kernel then keeps it
    // off the port until the release: a print job sent meanwhile waits.
    if (directory.onlyIdlePrinterDriver(*port) && claimBesidePrinter())
        return;
    PortFacts facts = deviceFacts(base_, device_);
    facts.holders = directory.holders(*port);
    throw PortError(PortError::Kind::Held, PortError::Problem::Held, facts);
}

void PpdevPort::openDevice()
{
    fd_.reset(::open(device_.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd_) {
        const int error = errno;
        failCall("open", base_, device_, error);
    }
}

bool PpdevPort::claimExclusively()
{
    if (::ioctl(fd_.get(), PPEXCL) != 0) {
        const int error = errno;
        failCall("ask for exclusive use of", base_, device_, error);
    }
    if (::ioctl(fd_.get(), PPCLAIM) == 0) {
        claimed_ = true;
        return true;
    }
    const int error = errno;
    // ENXIO here means the port exists (the kernel listed it) but others
    // are registered on it, so an exclusive claim cannot be granted.
    if (error != ENXIO)
        failCall("claim", base_, device_, error);
    return false;
}

bool PpdevPort::claimBesidePrinter()
{
    // The refused registration stays exclusive on its descriptor: a new one.
    openDevice();
    int error = 0;
    {
        // A print job that began since the look waits for nobody: the claim
        // would wait for it, so it is given up.
        const CallDeadline deadline(kClaimWait);
        if (::ioctl(fd_.get(), PPCLAIM) == 0) {
            claimed_ = true;
            shared_ = true;
            return true;
        }
        error = errno;
    }
    if (error == EINTR || error == ENXIO)
        return false; // someone came first: named by the caller
    failCall("claim", base_, device_, error);
}

PpdevPort::~PpdevPort()
{
    if (claimed_)
        ::ioctl(fd_.get(), PPRELEASE);
}

bool PpdevPort::control(unsigned long request, std::uint8_t* value, const char* what)
{
    // A run of failures (the device gone) is reported once, at its first;
    // an access that works ends the run, so a later failure is told again.
    if (::ioctl(fd_.get(), request, value) == 0) {
        if (!fault_.empty())
            endFault(std::exchange(fault_, {}));
        return true;
    }
    const int error = errno;
    if (fault_.empty()) {
        fault_ = faultMessage(std::string(what) + " through", deviceFacts(base_, device_), error);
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
    if (!claimed_)
        return;
    const std::uint32_t offset = address - base_;
    std::uint8_t byte = offset == PortLayout::kControlOffset ? std::uint8_t(value & kControlLines) : value;
    if (offset == PortLayout::kDataOffset)
        ::ioctl(fd_.get(), PPWDATA, &byte);
    else if (offset == PortLayout::kControlOffset)
        ::ioctl(fd_.get(), PPWCONTROL, &byte);
}

} // namespace portio
