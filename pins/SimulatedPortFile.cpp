// Reading and presetting the simulated port's file.
#include "SimulatedPortFile.h"

#include "ErrnoMessage.h"
#include "FileDescriptor.h"
#include "PortLayout.h"
#include "PortText.h"
#include "SimulatedPort.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using portio::FileDescriptor;
using portio::PortLayout;

SimulatedPortFile::SimulatedPortFile(std::string path, const portio::PortChoice& port)
    : path_(std::move(path))
    , port_(port)
{
    // The port itself knows how a new file starts; opening it once is enough.
    portio::SimulatedPort create(path_);
}

std::optional<PortRegisters> SimulatedPortFile::read()
{
    const FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::uint8_t bytes[PortLayout::kRegisterCount];
    if (::pread(fd.get(), bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return std::nullopt;
    return PortRegisters{bytes[PortLayout::kDataOffset], bytes[PortLayout::kStatusOffset],
                         bytes[PortLayout::kControlOffset]};
}

std::string SimulatedPortFile::writeStatus(std::uint8_t status)
{
    // In place, never by replacing the file: the application keeps it open.
    const FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd || ::pwrite(fd.get(), &status, 1, PortLayout::kStatusOffset) != 1)
        return portio::errnoMessage(portio::Resource::File, "write the simulated port " + path_, errno);
    return {};
}

std::string SimulatedPortFile::description() const
{
    return "Simulated port " + portio::hexAddress(port_.base) + ": " + path_;
}
