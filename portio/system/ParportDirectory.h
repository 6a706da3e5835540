// What the kernel's parport driver says about the machine's parallel ports:
// which /dev/parportN sits at a base address, and who else is registered on
// a port. Read from /proc/sys/dev/parport, whose parportN/base-addr holds the
// base first, and whose parportN/devices/ has one entry per registered
// driver or ppdev user (plus "active", naming the one holding it now).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace portio {

class ParportDirectory {
public:
    struct Port {
        std::string name; // "parport0"
        std::uint32_t base;
    };

    explicit ParportDirectory(std::string procRoot = "/proc/sys/dev/parport", std::string devRoot = "/dev",
                              std::string processRoot = "/proc");

    // "parport0" for the port whose base is `base`, if the kernel lists one.
    std::optional<std::string> portAt(std::uint32_t base) const;
    // Bases of every port the kernel lists, in name order.
    std::vector<std::uint32_t> bases() const;
    // Every port the kernel lists with its base, in name order.
    std::vector<Port> listing() const;
    // The base of "parport0", if the kernel lists that port.
    std::optional<std::uint32_t> baseOf(const std::string& port) const;
    // "/dev/parport0" for "parport0".
    std::string devicePath(const std::string& port) const;
    // Who is registered on the port, in words: the lp printer driver (said
    // to be printing while it holds the port), a program with the device
    // open (with its process id and name when this user may see them), or
    // any other driver by its name.
    std::vector<std::string> holders(const std::string& port) const;
    // Whether the lp printer driver is all that is registered on the port,
    // and nobody holds the port now (no print job is being sent): the one
    // case where a claim beside the others is granted without waiting.
    bool onlyIdlePrinterDriver(const std::string& port) const;
    // The transfer modes the kernel reports for the port, as it names them
    // ("PCSPP", "TRISTATE", "EPP", "ECP", ...); empty when it reports none.
    std::vector<std::string> modes(const std::string& port) const;
    // The port's interrupt line; nothing when it has none (the kernel's -1)
    // or the kernel does not say.
    std::optional<int> interrupt(const std::string& port) const;
    // The USB printer adapters' devices ("/dev/usb/lp0"), in name order:
    // printer ports too, though not parallel ports the parport driver lists.
    std::vector<std::string> usbPrinters() const;

private:
    std::vector<std::string> ports() const;
    std::vector<std::string> registered(const std::string& port) const;
    std::string active(const std::string& port) const;
    std::vector<std::string> processesWithOpen(const std::string& device) const;

    std::string procRoot_;
    std::string devRoot_;
    std::string processRoot_;
};

} // namespace portio
