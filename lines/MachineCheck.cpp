// Putting the machine's ports, cards and adapters together for check.
#include "MachineCheck.h"

#include "IoPortTable.h"
#include "ParportDirectory.h"
#include "PciParallelCards.h"
#include "PortChoice.h"
#include "PortLayout.h"
#include "PortText.h"
#include "PrivilegeDrop.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace {

// The driver that makes a USB adapter a parallel port.
constexpr const char* kUsbParallelDriver = "uss720";
constexpr const char* kPrinterDriver = "the lp printer driver";

std::string lowerHex(std::uint32_t value)
{
    std::string text = portio::hexAddress(value);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool printerDriverOn(const PortReport& port)
{
    return std::any_of(port.holders.begin(), port.holders.end(),
                       [](const std::string& holder) { return holder.rfind(kPrinterDriver, 0) == 0; });
}

} // namespace

MachineCheck::Viewer MachineCheck::thisProcess()
{
    return {portio::runsPrivileged(),
            [](const std::string& device) { return ::access(device.c_str(), R_OK | W_OK) == 0 ? 0 : errno; }};
}

MachineCheck::MachineCheck(std::string root, Viewer viewer)
    : root_(std::move(root))
    , viewer_(std::move(viewer))
{
}

PortReport MachineCheck::port(const std::string& name, std::uint32_t base) const
{
    const portio::ParportDirectory directory(root_ + "/proc/sys/dev/parport", root_ + "/dev", root_ + "/proc");
    PortReport found;
    found.name = name;
    found.device = directory.devicePath(name);
    found.base = base;
    found.modes = directory.modes(name);
    found.interrupt = directory.interrupt(name);
    found.holders = directory.holders(name);
    found.idlePrinterOnly = directory.onlyIdlePrinterDriver(name);
    const portio::SysfsPorts::PortDevice device = portio::SysfsPorts(root_ + "/sys").parport(name);
    found.driver = device.driver;
    found.usb = device.usb;
    found.usbParallel = device.driver == kUsbParallelDriver;

    // ppdev claims the port exclusively, or beside an idle printer driver.
    const bool held = !found.holders.empty() && !found.idlePrinterOnly;
    const int error = viewer_.deviceError ? viewer_.deviceError(found.device) : 0;
    std::error_code missing;
    const bool exists = std::filesystem::exists(found.device, missing);
    found.ppdevRoot = !exists ? Reach::NoDevice : held ? Reach::Held : Reach::Works;
    found.ppdevUser = !exists || error == ENOENT ? Reach::NoDevice
                      : error != 0               ? Reach::NotPermitted
                      : held                     ? Reach::Held
                                                 : Reach::Works;

    // Direct access takes only a port nobody is registered on, whose
    // registers no other driver owns.
    const portio::IoPortTable ioPorts(root_ + "/proc/ioports");
    const bool registers = base != 0 && !found.usbParallel;
    const bool otherDriver = registers && ioPorts.foreignOwner(base, base + portio::PortLayout::kRegisterCount - 1);
    found.directRoot = !registers               ? Reach::NoRegisters
                       : !found.holders.empty() ? Reach::Held
                       : otherDriver            ? Reach::OtherDriver
                                                : Reach::Works;
    found.directUser = found.directRoot == Reach::Works && !viewer_.privileged ? Reach::NeedsRoot : found.directRoot;
    return found;
}

CheckReport MachineCheck::report(const char* portVariable) const
{
    const portio::ParportDirectory directory(root_ + "/proc/sys/dev/parport", root_ + "/dev", root_ + "/proc");
    CheckReport report;
    report.privileged = viewer_.privileged;
    const std::vector<portio::ParportDirectory::Port> listed = directory.listing();
    const std::uint32_t chosen = listed.empty() ? 0 : portio::PortChoice::choose(portVariable, directory).port.base();
    for (const portio::ParportDirectory::Port& listedPort : listed) {
        report.ports.push_back(port(listedPort.name, listedPort.base));
        report.ports.back().isDefault = listedPort.base == chosen && listedPort.base != 0;
    }

    std::error_code unknown;
    const bool driverLoaded = std::filesystem::exists(root_ + "/sys/module/parport_pc", unknown);
    for (const portio::PciParallelCards::Card& card :
         portio::PciParallelCards(root_ + "/sys/bus/pci/devices").cards()) {
        CardReport found{card.slot, card.ioRanges, "", ""};
        for (const PortReport& port : report.ports) {
            const bool inside = std::any_of(card.ioRanges.begin(), card.ioRanges.end(), [&](const auto& range) {
                return port.base >= range.first && port.base <= range.second;
            });
            if (inside && port.base != 0)
                found.takenAs = port.name;
        }
        if (found.takenAs.empty())
            found.command = driverCommand(card.ioBase, report.ports, driverLoaded);
        report.cards.push_back(std::move(found));
    }

    const portio::SysfsPorts sysfs(root_ + "/sys");
    for (const std::string& device : directory.usbPrinters())
        report.usbPrinters.push_back({device, sysfs.usbPrinter(std::filesystem::path(device).filename().string())});
    return report;
}

std::string MachineCheck::driverCommand(std::uint32_t base, const std::vector<PortReport>& ports, bool driverLoaded)
{
    std::vector<const PortReport*> driven;
    for (const PortReport& port : ports) {
        if (port.base != 0 && !port.usbParallel)
            driven.push_back(&port);
    }
    if (driven.empty()) {
        // modprobe leaves a loaded module as it is, parameters and all.
        return std::string(driverLoaded ? "sudo modprobe -r parport_pc && " : "") +
               "sudo modprobe parport_pc io=" + lowerHex(base) + " irq=none";
    }
    // Loaded already: a base given when it loads replaces its own search,
    // so the ports it has go in the list too, with their interrupts.
    std::string io, irq;
    for (const PortReport* port : driven) {
        io += lowerHex(port->base) + ",";
        irq += (port->interrupt ? std::to_string(*port->interrupt) : std::string("none")) + ",";
    }
    const bool printer = std::any_of(ports.begin(), ports.end(), printerDriverOn);
    const bool ppdev = std::any_of(ports.begin(), ports.end(),
                                   [](const PortReport& port) { return port.ppdevRoot != Reach::NoDevice; });
    const std::string users = std::string(printer ? " lp" : "") + (ppdev ? " ppdev" : "");
    std::string command = "sudo modprobe -r" + users + " parport_pc && sudo modprobe parport_pc io=" + io +
                          lowerHex(base) + " irq=" + irq + "none";
    if (!users.empty())
        command += " && sudo modprobe -a" + users;
    return command;
}
