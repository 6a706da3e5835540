// list: the parallel ports the kernel lists, one a line, tab-separated:
// name, device, base in hex, "default" for the one Tenvaro and
// tenvaro-lines drive with TENVARO_PORT as it is (else "-"), who holds it
// ("free" or the holders), and how this user can reach it or why not.
#pragma once

#include "ParportDirectory.h"

#include <string>
#include <vector>

class PortList {
public:
    explicit PortList(const portio::ParportDirectory& directory)
        : directory_(directory)
    {
    }

    // Throws portio::PortError (BadConfiguration) for a TENVARO_PORT that
    // is set wrong.
    std::vector<std::string> lines(const char* portVariable) const;

private:
    std::string line(const portio::ParportDirectory::Port& port, std::uint32_t chosen) const;

    const portio::ParportDirectory& directory_;
};
