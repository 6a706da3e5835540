// The simulated port's registers, kept in a three-byte file.
#include "SimulatedPort.h"

#include "FaultReport.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrivateDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace portio {
namespace {

PortFacts fileFacts(const std::string& path)
{
    PortFacts facts;
    facts.what = SimulatedPort::kWhat;
    facts.path = path;
    return facts;
}

} // namespace

SimulatedPort::SimulatedPort(std::string path, std::uint32_t base, Links links, std::optional<SimulatedPlug> plug)
    : path_(std::move(path))
    , base_(base)
    , plug_(plug)
{
    fd_ = openRegularFile(path_, O_RDWR | O_CREAT, kWhat, links);
    fillMissingBytes();
    if (plug_ && !followPlug(*plug_)) {
        const int error = errno;
        throw PortError::systemCall(PortError::Kind::Unavailable, "write", fileFacts(path_), error);
    }
}

bool SimulatedPort::followPlug(const SimulatedPlug& plug) noexcept
{
    std::uint8_t bytes[PortLayout::kRegisterCount] = {};
    if (::pread(fd_.get(), bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return false;
    std::uint8_t& status = bytes[PortLayout::kStatusOffset];
    const std::uint8_t plugged = plug.status(bytes[PortLayout::kDataOffset], bytes[PortLayout::kControlOffset], status);
    return plugged == status || ::pwrite(fd_.get(), &plugged, 1, PortLayout::kStatusOffset) == 1;
}

void SimulatedPort::fillMissingBytes()
{
    // A new or truncated file gets the idle values for the registers it
    // lacks; bytes already there are kept, since someone may have preset them.
    const std::uint8_t initial[PortLayout::kRegisterCount] = {kInitialData, kInitialStatus, kInitialControl};
    const off_t size = ::lseek(fd_.get(), 0, SEEK_END);
    // Longer, it was never a port's file: writing registers into it would
    // spoil whatever it is.
    if (size > off_t(PortLayout::kRegisterCount))
        throw PortError(PortError::Kind::BadConfiguration, PortError::Problem::Oversized, fileFacts(path_));
    for (off_t offset = size < 0 ? 0 : size; offset < off_t(PortLayout::kRegisterCount); ++offset) {
        if (::pwrite(fd_.get(), &initial[offset], 1, offset) != 1) {
            const int error = errno;
            throw PortError::systemCall(PortError::Kind::Unavailable, "write", fileFacts(path_), error);
        }
    }
}

bool SimulatedPort::inPort(std::uint32_t address) const
{
    return address - base_ < PortLayout::kRegisterCount; // wraps for addresses below the base
}

std::optional<std::uint8_t> SimulatedPort::tryRead(std::uint32_t address)
{
    if (!inPort(address))
        return 0xFF;
    std::uint8_t value = 0xFF;
    const ssize_t got = ::pread(fd_.get(), &value, 1, address - base_);
    if (got != 1) {
        const int error = errno;
        readFault_ =
            got < 0 ? faultMessage("read", fileFacts(path_), error)
                    : describe(PortError(PortError::Kind::Unavailable, PortError::Problem::Truncated, fileFacts(path_)))
                          .text();
        reportFault(readFault_);
        return std::nullopt;
    }
    if (!readFault_.empty())
        endFault(std::exchange(readFault_, {}));
    return value;
}

void SimulatedPort::write(std::uint32_t address, std::uint8_t value)
{
    if (!inPort(address))
        return;
    if (::pwrite(fd_.get(), &value, 1, address - base_) != 1) {
        const int error = errno;
        reportFault(faultMessage("write", fileFacts(path_), error));
        return;
    }
    if (plug_ && address - base_ != PortLayout::kStatusOffset && !followPlug(*plug_)) {
        const int error = errno;
        reportFault(faultMessage("write", fileFacts(path_), error));
    }
    // A removed file still takes writes, but nobody can see them any more.
    struct stat status = {};
    if (::fstat(fd_.get(), &status) == 0 && status.st_nlink == 0)
        reportFault(removedFileMessage(path_));
}

void SimulatedPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    if (!inPort(address))
        return;
    (void)!::pwrite(fd_.get(), &value, 1, address - base_);
    if (plug_ && address - base_ != PortLayout::kStatusOffset)
        (void)followPlug(*plug_);
}

std::string SimulatedPort::defaultPath(const ChosenPort& port)
{
    return privateDirectory() + "/tenvaro-port-" + port.fileTag();
}

} // namespace portio
