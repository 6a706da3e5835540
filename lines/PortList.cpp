// The ports the kernel lists, and what this user may do with each.
#include "PortList.h"

#include "LinesMessages.h"
#include "PortChoice.h"
#include "PortText.h"
#include "PrintableText.h"
#include "PrivilegeDrop.h"

#include <cerrno>
#include <unistd.h>

std::vector<std::string> PortList::lines(const char* portVariable) const
{
    // The port the other commands drive when none is named, as Tenvaro does.
    const std::uint32_t chosen = portio::PortChoice::choose(portVariable, directory_).port.base();
    std::vector<std::string> result;
    for (const portio::ParportDirectory::Port& port : directory_.listing())
        result.push_back(line(port, chosen));
    return result;
}

std::string PortList::line(const portio::ParportDirectory::Port& port, std::uint32_t chosen) const
{
    const std::string device = directory_.devicePath(port.name);
    const std::vector<std::string> holders = directory_.holders(port.name);
    std::string held = holders.empty() ? "free" : "held by ";
    for (std::size_t i = 0; i < holders.size(); ++i)
        held += (i ? ", " : "") + holders[i];
    const int error = ::access(device.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
    return portio::printable(port.name) + '\t' + portio::printable(device) + '\t' + portio::hexAddress(port.base) +
           '\t' + (port.base == chosen ? "default" : "-") + '\t' + held + '\t' +
           LinesMessages::ppdevAccess(device, error) + ", " + LinesMessages::directAccess(portio::runsPrivileged());
}
