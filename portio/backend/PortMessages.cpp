// The port's obstacles, worded with the way past each.
#include "PortMessages.h"

#include "PortLayout.h"
#include "PortText.h"
#include "PrintableText.h"

#include <cctype>

namespace portio {
namespace {

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

std::string noPortMessage(std::uint32_t base, const std::vector<std::uint32_t>& listed)
{
    std::string message = "no parallel port at " + hexAddress(base) + ": ";
    if (listed.empty()) {
        message += "the kernel lists no parallel port at all";
    } else {
        std::vector<std::string> bases;
        for (std::uint32_t other : listed)
            bases.push_back(hexAddress(other));
        // The driver is loaded and found those; a port of its own there
        // is what is missing, or the choice of another one.
        return message + "the kernel lists ports at " + joined(bases) + " only (this machine has no parallel port " +
               "there; choose one of those with " + kPortVariable + ")";
    }
    return message + " (load the parport_pc and ppdev modules: sudo modprobe -a parport_pc ppdev; "
                     "or this machine has no parallel port there)";
}

std::string portHeldMessage(std::uint32_t base, const std::string& device, const std::vector<std::string>& holders)
{
    const std::string who = holders.empty() ? "another driver or program" : joined(holders);
    // The printer driver is no obstacle while idle (the claim is made
    // beside it); only a print job being sent is.
    std::string fix = "close that program first";
    for (const std::string& holder : holders) {
        if (holder.find("lp printer driver") != std::string::npos && holder.find("printing") != std::string::npos)
            fix = "wait until the printer has been sent its job, then start Tenvaro again";
    }
    return "cannot claim the parallel port at " + hexAddress(base) + " through " + device + ": it is held by " + who +
           " (" + fix + ")";
}

std::string directNotTriedMessage(const std::vector<std::string>& holders)
{
    return "not tried, since the port is held by " + (holders.empty() ? "another driver or program" : joined(holders)) +
           " and writing its registers behind that one's back would fight it";
}

std::string directHeldMessage(std::uint32_t base, const std::vector<std::string>& holders)
{
    return "the parallel port at " + hexAddress(base) + " is held by " + joined(holders) +
           " through the kernel's parport driver, so Tenvaro does not reach its registers directly, which would "
           "drive over that session (close that program first)";
}

std::string directWithoutSharedLockMessage(const std::string& why)
{
    return "not tried, since " + why + ", and only that lock keeps another user's direct access off the port";
}

std::string systemRangeMessage(std::uint32_t base)
{
    return hexAddress(base) +
           " lies among the PC's own system devices (0x0000-0x00FF: the DMA, interrupt, "
           "timer and keyboard controllers; 0x0CF8-0x0CFF: the PCI configuration ports), where no parallel port "
           "is, so Tenvaro never reads or writes it directly; set TENVARO_PORT to the port's base in hex "
           "(/proc/sys/dev/parport/*/base-addr lists it in decimal: 888 is 0x378)";
}

std::string foreignRangeMessage(std::uint32_t base, const std::string& owner, std::uint32_t first, std::uint32_t last)
{
    return hexAddress(base) + " belongs to " + printable(owner) + ": the kernel gave " + hexAddress(first) + "-" +
           hexAddress(last) +
           " to it (/proc/ioports), and it is no parallel port, so Tenvaro never reads or writes "
           "it directly; set TENVARO_PORT to the parallel port's base in hex (/proc/sys/dev/parport/*/base-addr "
           "lists it in decimal: 888 is 0x378)";
}

std::string blindTableMessage(std::uint32_t base)
{
    return "direct access to " + hexAddress(base) +
           " is refused: /proc/ioports shows who owns the I/O ports only to root (CAP_SYS_ADMIN), and the "
           "parport driver lists no parallel port there, so Tenvaro cannot tell whether another device's "
           "registers (a serial port's) lie at that address; use ppdev (modules parport_pc and ppdev, and the "
           "user in group lp), or start it as root through sudo";
}

std::string emptyBusMessage(std::uint32_t base)
{
    return "no parallel port answers at " + hexAddress(base) +
           ": its registers all read 0xFF (this machine has no parallel port there; check the "
           "port is enabled in the firmware set-up)";
}

std::string inUseMessage(const std::string& port, long pid, const std::string& name)
{
    std::string who = "another Tenvaro";
    if (pid > 0)
        who = "process " + std::to_string(pid) + (name.empty() ? "" : " (" + printable(name) + ")");
    return port + " is already in use by " + who + " (close that one first; only one Tenvaro may drive a port)";
}

std::string privateLockMessage(const std::string& port, const std::string& path, const std::string& why)
{
    return port + " is locked for this user only (" + printable(path) + "), since " + why +
           "; the kernel's claim still keeps every other program off it through ppdev";
}

std::string noLockMessage(const std::string& port, const std::string& why)
{
    return port + " cannot be locked (" + why +
           "), and Tenvaro drives a port only while it holds its lock, so "
           "that no second Tenvaro drives it at the same time";
}

std::string otherPortsMessage(const std::vector<ListedPort>& ports)
{
    if (ports.empty())
        return "";
    std::vector<std::string> described;
    for (const ListedPort& port : ports)
        described.push_back(port.device + " at " + hexAddress(port.base) + " (" +
                            (port.holders.empty() ? "free" : "held by " + joined(port.holders)) + ")");
    const std::string variable = kPortVariable;
    return "the parallel ports this machine has: " + joined(described) + "; to use one, start Tenvaro with " +
           variable + " set to its base address or device, e.g. " + variable + "=" + hexAddress(ports.front().base);
}

std::string unlistedCardMessage(const std::vector<UnlistedCard>& cards)
{
    if (cards.empty())
        return "";
    const UnlistedCard& card = cards.front();
    std::string base = hexAddress(card.ioBase);
    for (char& c : base)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return "the PCI parallel card " + printable(card.slot) + " has I/O ports at " + hexAddress(card.ioBase) +
           ", but the parport_pc driver has not taken its port: load the driver with that base (sudo modprobe "
           "parport_pc io=" +
           base + " irq=none, or with the base the card's manual gives)";
}

std::string defaultPortMessage(const std::string& device, std::uint32_t base)
{
    const std::string variable = kPortVariable;
    return "no parallel port at " + hexAddress(PortLayout::kStandardBase) +
           ", so the one the kernel lists first: " + device + " at " + hexAddress(base) + " (set " + variable +
           " to choose another)";
}

std::string usbPrinterMessage(const std::vector<std::string>& adapters)
{
    if (adapters.empty())
        return "";
    // The adapter's chip speaks only the printing protocol to the printer:
    // its lines follow the bytes sent, and no request sets one on its own.
    return "this machine has a USB printer adapter (" + joined(adapters) +
           "), but USB printer adapters pass only print data and cannot set lines; a parallel port on the "
           "motherboard or on a PCI or PCIe card can";
}

} // namespace portio
