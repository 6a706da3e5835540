// Reading sysfs's class devices for the ports' drivers and USB identities.
#include "SysfsPorts.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace portio {
namespace fs = std::filesystem;
namespace {

// Only plain names: "lp0/../x" would reach outside the class directory.
bool plainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.front() != '.';
}

std::string firstLine(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The name of the driver bound to `device` (its "driver" link's target).
std::string driverOf(const fs::path& device)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(device / "driver", error);
    return error ? "" : target.filename().string();
}

// A USB device has idVendor; an interface sits one level below it.
std::optional<SysfsPorts::UsbIdentity> usbIdentity(const fs::path& device)
{
    std::error_code error;
    if (!fs::exists(device / "idVendor", error))
        return std::nullopt;
    return SysfsPorts::UsbIdentity{firstLine(device / "idVendor"), firstLine(device / "idProduct"),
                                   firstLine(device / "manufacturer"), firstLine(device / "product")};
}

// The device a class device stands for, its links resolved; empty when there
// is none.
fs::path classDevice(const fs::path& classEntry)
{
    std::error_code error;
    fs::path device = fs::canonical(classEntry / "device", error);
    return error ? fs::path() : device;
}

} // namespace

SysfsPorts::SysfsPorts(std::string sysRoot)
    : sysRoot_(std::move(sysRoot))
{
}

SysfsPorts::PortDevice SysfsPorts::parport(const std::string& port) const
{
    PortDevice found;
    if (!plainName(port))
        return found;
    // ppdev makes its class device a child of the device the port driver
    // registered the port for: the PnP or PCI device parport_pc took, its
    // own platform device for a port it probed, or the USB device uss720
    // took, whose driver is then the interface's (the device's own is
    // USB's generic one).
    const fs::path device = classDevice(fs::path(sysRoot_) / "class/ppdev" / port);
    if (device.empty())
        return found;
    found.driver = driverOf(device);
    found.usb = usbIdentity(device);
    // Linked to a USB adapter's interface instead: the identity is the
    // device's, one level up, and the driver the interface's own. (A PCI
    // or PnP device's parent has no USB identity.)
    if (!found.usb) {
        found.usb = usbIdentity(device.parent_path());
        return found;
    }
    std::error_code error;
    fs::directory_iterator it(device, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find(':') != std::string::npos) {
            if (std::string driver = driverOf(it->path()); !driver.empty()) {
                found.driver = driver;
                break;
            }
        }
    }
    return found;
}

std::optional<SysfsPorts::UsbIdentity> SysfsPorts::usbPrinter(const std::string& name) const
{
    if (!plainName(name))
        return std::nullopt;
    // usblp's class device leads to the USB interface; the identity is the
    // device's, one level up.
    const fs::path interface = classDevice(fs::path(sysRoot_) / "class/usbmisc" / name);
    if (interface.empty())
        return std::nullopt;
    return usbIdentity(interface.parent_path());
}

} // namespace portio
