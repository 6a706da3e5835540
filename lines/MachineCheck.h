// check's reading of the machine: the kernel's parport tree, /dev, sysfs's
// PCI devices and class devices, /proc/ioports and /proc's processes, all
// under one root directory ("/" on a running system, a prepared tree in the
// tests), put together as a CheckReport. Reads only; never touches a port.
#pragma once

#include "CheckReport.h"

#include <functional>
#include <string>

class MachineCheck {
public:
    // Who looks: whether this process may access I/O ports directly, and
    // whether (and why not) it may open a device read-write (an errno, 0
    // when it may).
    struct Viewer {
        bool privileged = false;
        std::function<int(const std::string& device)> deviceError;
    };

    // The running process as it is.
    static Viewer thisProcess();

    MachineCheck(std::string root, Viewer viewer);

    // Throws portio::PortError (BadConfiguration) for a TENVARO_PORT set
    // wrong, as list does.
    CheckReport report(const char* portVariable) const;

    // The one command that gives the card at `base` to the parport_pc
    // driver, given the ports the driver has made already (which a reload
    // must name again, since a base given to it ends its own search) and
    // whether it is loaded: loaded with no port of its own (as Debian loads
    // it at boot), it takes a base only when loaded again.
    static std::string driverCommand(std::uint32_t base, const std::vector<PortReport>& ports, bool driverLoaded);

private:
    PortReport port(const std::string& name, std::uint32_t base) const;

    std::string root_;
    Viewer viewer_;
};
