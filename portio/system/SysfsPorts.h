// What sysfs says about the devices behind the machine's printer and
// parallel ports: the driver that made a parallel port (parport_pc for a
// port on the board or a PCI card, uss720 for a USB adapter the kernel makes
// a parallel port), and the USB adapter's maker and model, for a USB
// printer adapter (usblp) as for a uss720 port. Read under one sysfs root.
#pragma once

#include <optional>
#include <string>

namespace portio {

class SysfsPorts {
public:
    struct UsbIdentity {
        std::string vendorId;  // "047e", as the device reports it
        std::string productId; // "1001"
        std::string manufacturer;
        std::string product;
    };

    // Behind a parallel port: the driver bound to its device, and the USB
    // device's identity when it is one. The driver is empty when sysfs does
    // not tell (ppdev, whose class device leads to the port's device, is not
    // loaded).
    struct PortDevice {
        std::string driver;
        std::optional<UsbIdentity> usb;
    };

    explicit SysfsPorts(std::string sysRoot = "/sys");

    // For "parport0".
    PortDevice parport(const std::string& port) const;
    // For the USB printer adapter "lp0" (/dev/usb/lp0); nothing when sysfs
    // does not list it.
    std::optional<UsbIdentity> usbPrinter(const std::string& name) const;

private:
    std::string sysRoot_;
};

} // namespace portio
