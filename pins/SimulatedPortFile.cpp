// Reading and presetting the simulated port's file.
#include "SimulatedPortFile.h"

#include "FileDescriptor.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortText.h"
#include "PrintableText.h"
#include "SimulatedPort.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using portio::FileDescriptor;
using portio::PortLayout;

SimulatedPortFile::SimulatedPortFile(std::string path, const portio::ChosenPort& port, portio::Links links)
    : path_(std::move(path))
    , port_(port)
    , links_(links)
{
    // The port itself knows how a new file starts; opening it once is enough.
    portio::SimulatedPort create(path_, port_.base(), links_);
}

// Reopened on every use, since another program may have replaced the file;
// each time with the same checks as at start, so a link or FIFO put in its
// place is neither followed nor waited on.
FileDescriptor SimulatedPortFile::open(int flags) const
{
    return portio::openRegularFile(path_, flags, "the simulated port", links_);
}

std::optional<PortRegisters> SimulatedPortFile::read()
{
    FileDescriptor fd;
    try {
        fd = open(O_RDONLY);
    } catch (const portio::PortError&) {
        return std::nullopt; // shown as unreadable until a proper file is back
    }
    std::uint8_t bytes[PortLayout::kRegisterCount];
    if (::pread(fd.get(), bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return std::nullopt;
    return PortRegisters{bytes[PortLayout::kDataOffset], bytes[PortLayout::kStatusOffset],
                         bytes[PortLayout::kControlOffset]};
}

void SimulatedPortFile::writeStatus(std::uint8_t status)
{
    // In place, never by replacing the file: the application keeps it open.
    const FileDescriptor fd = open(O_WRONLY);
    if (::pwrite(fd.get(), &status, 1, PortLayout::kStatusOffset) != 1) {
        const int error = errno;
        portio::PortFacts facts;
        facts.what = portio::SimulatedPort::kWhat;
        facts.path = path_;
        throw portio::PortError::systemCall(portio::PortError::Kind::Unavailable, "write", facts, error);
    }
}

RegisterSource::PortVariables SimulatedPortFile::linesVariables() const
{
    // The default file (the one never taken through a link) is left for
    // tenvaro-lines to find the same way, with the same care.
    const bool named = links_ == portio::Links::Follow;
    return {{"TENVARO_PORTIO", "sim"}, {"TENVARO_PORT", port_.hexName()}, {"TENVARO_PORTIO_SIM", named ? path_ : ""}};
}

std::string SimulatedPortFile::description() const { return "Simulated port " + port_.hexName() + ": " + path_; }
