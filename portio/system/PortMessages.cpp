// Every failure's sentence, worded once from its problem, facts and code.
#include "PortMessages.h"

#include "PortLayout.h"
#include "PortText.h"
#include "PrintableText.h"
#include "ProgramName.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace portio {
namespace {

using Problem = PortError::Problem;

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

const char* permissionFix(Resource resource)
{
    switch (resource) {
    case Resource::ParportDevice:
        return "add yourself to group lp (sudo adduser $USER lp) and log in again";
    case Resource::IoPermission:
        // Root refused too: the kernel is locked down (as with Secure Boot).
        if (::geteuid() == 0)
            return "the kernel refuses direct port access even to root (it is locked down, e.g. under Secure "
                   "Boot); use the ppdev way (group lp) instead";
        return "direct port access needs root or the CAP_SYS_RAWIO capability; "
               "use the ppdev way (group lp) instead";
    case Resource::Process:
        return nullptr;
    case Resource::File:
        break;
    }
    return "check the permissions of the file and of its directory";
}

const char* missingFix(Resource resource)
{
    switch (resource) {
    case Resource::ParportDevice:
        return "load the parport_pc and ppdev modules (sudo modprobe -a parport_pc ppdev), "
               "or this machine has no parallel port there";
    case Resource::IoPermission:
    case Resource::Process:
        return nullptr; // names no path
    case Resource::File:
        break;
    }
    return "check that the path exists";
}

// The fix follows the resource the call reached for, never the path's text.
const char* fixFor(Resource resource, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return permissionFix(resource);
    case ENOSYS:
        if (resource == Resource::IoPermission)
            return "this kernel or sandbox refuses direct port access; use the ppdev way (group lp)";
        return nullptr;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return missingFix(resource);
    case EBUSY:
        return "another program is using it; close that program first";
    case EROFS:
        return "choose a file on a writable file system";
    case ENOSPC:
    case EDQUOT:
        return "free some disk space";
    case EISDIR:
        return "give the path of a file, not of a directory";
    case EAGAIN:
    case ENOMEM:
        if (resource == Resource::Process)
            return "the user's process limit or the machine's memory is used up; close some programs";
        return nullptr;
    default:
        return nullptr;
    }
}

// "the trace file /tmp/x"
std::string fileName(const PortFacts& facts)
{
    return facts.what.empty() ? printable(facts.path) : facts.what + " " + printable(facts.path);
}

// What the failed call tried: "open the trace file /tmp/x", "claim /dev/parport0".
std::string action(const std::string& operation, const PortFacts& facts)
{
    if (facts.resource == Resource::IoPermission && facts.base)
        return operation + " " + hexAddress(*facts.base) + " directly (ioperm)";
    std::string text = operation;
    const std::string object = !facts.path.empty()     ? fileName(facts)
                               : !facts.device.empty() ? printable(facts.device)
                                                       : facts.what;
    if (!object.empty())
        text += " " + object;
    if (!facts.via.empty())
        text += " through " + facts.via + " (/proc must be mounted)";
    return text;
}

std::string systemCallMessage(const std::string& operation, const PortFacts& facts, int error)
{
    std::string message = "cannot " + action(operation, facts) + ": " + std::strerror(error);
    if (const char* fix = fixFor(facts.resource, error))
        message += " (" + std::string(fix) + ")";
    return message;
}

// The port a lock or a message is about.
std::string portName(const PortFacts& facts)
{
    if (!facts.path.empty())
        return "the simulated port " + printable(facts.path);
    return "the parallel port at " + hexAddress(facts.base.value_or(0));
}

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
            fix = "wait until the printer has been sent its job, then start " + programName() + " again";
    }
    return "cannot claim the parallel port at " + hexAddress(base) + " through " + device + ": it is held by " + who +
           " (" + fix + ")";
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

std::string directHeldMessage(std::uint32_t base, const std::vector<std::string>& holders)
{
    return "the parallel port at " + hexAddress(base) + " is held by " + joined(holders) +
           " through the kernel's parport driver, so Tenvaro does not reach its registers directly, which would "
           "drive over that session (close that program first)";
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

std::string noLockMessage(const std::string& port, const std::string& why)
{
    return port + " cannot be locked (" + why +
           "), and Tenvaro drives a port only while it holds its lock, so "
           "that no second Tenvaro drives it at the same time";
}

std::string lockedMessage(const PortFacts& facts)
{
    return printable(facts.path) + " is locked by " +
           (facts.holderPid > 0 ? "process " + std::to_string(facts.holderPid) : std::string("another process"));
}

std::string strangerOf(const PortFacts& facts)
{
    if (facts.fileOwner >= 0)
        return "it belongs to uid " + std::to_string(facts.fileOwner);
    return "it has " + std::to_string(facts.names) + " names, so a copy of it may have been linked there";
}

std::string fileMessage(Problem problem, const PortFacts& facts)
{
    const std::string name = fileName(facts);
    switch (problem) {
    case Problem::NotRegularFile:
        return name + " is " + facts.fileType + ", not a regular file";
    case Problem::OthersFile:
        return name + " belongs to another user (uid " + std::to_string(facts.fileOwner) +
               "); Tenvaro writes only its own user's files";
    case Problem::LinkInShared:
        return name + " is a symbolic link, not a regular file (in a shared directory no link is followed)";
    case Problem::LinkThrough:
        return name + " goes through the symbolic link " + printable(facts.link) +
               ", which someone else may have put there (it lies in a directory others may write, and " +
               strangerOf(facts) + "), so Tenvaro does not follow it; give the path of its target (" +
               printable(facts.target) + ") instead";
    case Problem::DanglingLink:
        return name + " is the symbolic link " + printable(facts.link) + " to " + printable(facts.target) +
               ", which does not exist; Tenvaro makes a new file only under its own name, never through a "
               "link: give the path of the link's target instead";
    case Problem::SecondName:
        return name + " has " + std::to_string(facts.names) + " names and " + printable(facts.link) +
               " lies in a directory others may write, so that name may be a hard link someone else made to "
               "another of your files; Tenvaro does not write through it: give a file with one name, or one in "
               "a directory only you may write";
    case Problem::ProcElsewhere:
        return "cannot open " + name + ": " + facts.via + " leads elsewhere (/proc is not the kernel's)";
    case Problem::Oversized:
        return name + " is longer than a port's three registers, so it is some other file; give a new file or "
                      "a simulated port's";
    default:
        return "";
    }
}

std::string plainMessage(Problem problem, const PortFacts& facts, const std::error_code& code)
{
    const std::uint32_t base = facts.base.value_or(0);
    switch (problem) {
    case Problem::SystemCall:
        return systemCallMessage(facts.operation, facts, code.value());
    case Problem::NoPort:
        return noPortMessage(base, facts.listed);
    case Problem::Held:
        return portHeldMessage(base, printable(facts.device), facts.holders);
    case Problem::SystemRange:
        return systemRangeMessage(base);
    case Problem::ForeignRange:
        return foreignRangeMessage(base, facts.owner, facts.first, facts.last);
    case Problem::EmptyBus:
        return emptyBusMessage(base);
    case Problem::InUse:
        return inUseMessage(portName(facts), facts.holderPid, facts.holderName);
    case Problem::DirectHeld:
        return directHeldMessage(base, facts.holders);
    case Problem::BlindTable:
        return blindTableMessage(base);
    case Problem::RootOnlyLock:
        return "cannot lock " + printable(facts.path) + ": with no port device to claim, only root may drive it\n" +
               "start it through sudo, or load ppdev (sudo modprobe ppdev) to drive it through /dev/parportN";
    case Problem::LockDirectoryNotRoots:
        return "cannot lock the port in " + printable(facts.path) + ": the directory is not root's alone\n" +
               "remove it (sudo rm -r " + printable(facts.path) + "); Tenvaro run as root makes it afresh";
    case Problem::NoLock:
        return noLockMessage(portName(facts), facts.cause ? facts.cause->what() : "");
    case Problem::Locked:
        return lockedMessage(facts);
    case Problem::Truncated:
        return "cannot read the simulated port " + printable(facts.path) + ": the file was truncated";
    case Problem::BadValue:
        return facts.variable + "=" + printable(facts.value) + " " + facts.detail;
    case Problem::UnknownBackend:
        return facts.variable + "=" + printable(facts.value) + " is not a port backend; use one of: " + facts.detail;
    case Problem::PrivilegesKept:
        // Tenvaro names the port it has not touched; the pin monitor has none.
        return facts.detail + ", so it ends here instead of opening its window with them" +
               (facts.base ? "; nothing was written to the port" : "");
    case Problem::NoPortIo:
        return "direct port access exists only on x86 PCs";
    case Problem::ProgramWords:
        return facts.detail;
    case Problem::InputsReadOnly:
        return "the inputs of a real port are set by what is attached to it";
    case Problem::NoRealPort:
        // Why there is no port (with its own fix), then why the simulated
        // one does not stand in.
        return (facts.cause ? std::string(facts.cause->what()) : "no parallel port at " + hexAddress(base)) +
               "; nothing was driven: the simulated port stands in only when TENVARO_PORTIO=sim asks for it";
    default:
        return fileMessage(problem, facts);
    }
}

} // namespace

std::error_code systemError(int error) { return {error, std::generic_category()}; }

std::string portMessage(Problem problem, const PortFacts& facts, const std::error_code& code)
{
    std::string plain = plainMessage(problem, facts, code);
    switch (facts.setting) {
    case Setting::None:
        break;
    case Setting::Backend: {
        std::string message = "TENVARO_PORTIO=" + facts.value + ": " + plain;
        for (const std::string& sentence :
             {otherPortsMessage(facts.otherPorts), unlistedCardMessage(facts.unlistedCards),
              usbPrinterMessage(facts.usbPrinters)}) {
            if (!sentence.empty())
                message += "; " + sentence;
        }
        return message;
    }
    case Setting::SimulatedLocation:
        return plain + "; set TENVARO_PORTIO_SIM to a writable file path";
    case Setting::SimulatedFile:
        return plain + "; set TENVARO_PORTIO_SIM to a regular file in a writable directory";
    case Setting::Trace:
        return "TENVARO_PORTIO_TRACE: " + plain + "; give a regular file in a writable directory, or leave it unset";
    }
    return plain;
}

std::string faultMessage(const std::string& operation, const PortFacts& facts, int error)
{
    return systemCallMessage(operation, facts, error);
}

std::string traceStoppedMessage(const PortFacts& trace, int error)
{
    return systemCallMessage("append to", trace, error) + "; the trace stops here, the port goes on";
}

std::string guardRestoredMessage(const std::string& program, long pid, const std::string& leftAlone)
{
    const std::string who = program + " (process " + std::to_string(pid) + ")";
    if (leftAlone.empty())
        return "the port was put back as found after " + who + " ended without restoring it";
    return who + " ended without restoring the port; what it had recorded was put back, but " + leftAlone;
}

std::string unguardedMessage(const std::string& program, int error)
{
    PortFacts facts;
    facts.resource = Resource::Process;
    facts.what = "the guard process";
    return systemCallMessage("start", facts, error) + "; the port is still put back on every ending " + program +
           " sees, but not after SIGKILL";
}

std::string directNotTriedMessage(const std::vector<std::string>& holders)
{
    return "not tried, since the port is held by " + (holders.empty() ? "another driver or program" : joined(holders)) +
           " and writing its registers behind that one's back would fight it";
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
    return "the parallel ports this machine has: " + joined(described) + "; to use one, start " + programName() +
           " with " + variable + " set to its base address or device, e.g. " + variable + "=" +
           hexAddress(ports.front().base);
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
           base +
           " irq=none, after sudo modprobe -r parport_pc if it is loaded: modprobe keeps a loaded driver's "
           "settings; tenvaro-lines check gives the whole command)";
}

std::string defaultPortMessage(const std::string& device, std::uint32_t base)
{
    const std::string variable = kPortVariable;
    return "no parallel port at " + hexAddress(PortLayout::kStandardBase) +
           ", so the one the kernel lists first: " + printable(device) + " at " + hexAddress(base) + " (set " +
           variable + " to choose another)";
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

namespace {

// "the register at 0x37A", "the registers at 0x378 and 0x37A"
std::string registersAt(const std::vector<std::uint32_t>& addresses)
{
    std::string text = addresses.size() == 1 ? "the register at " : "the registers at ";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        text += (i == 0 ? "" : i + 1 == addresses.size() ? " and " : ", ") + hexAddress(addresses[i]);
    return text;
}

} // namespace

std::string notRecordedMessage(const std::vector<std::uint32_t>& addresses)
{
    return "cannot record " + registersAt(addresses) + " as found: its read at start failed, so " + programName() +
           " will not write it back when it ends (a value it never "
           "read would drive lines nobody set); the lines you set stay as they are then";
}

std::string notRestoredMessage(const std::vector<std::uint32_t>& addresses)
{
    return registersAt(addresses) +
           " was not put back as found: its read at start failed, so nothing was written to it at the end";
}

std::string fallbackNotice(std::uint32_t base, const std::string& simPath, const std::string& ppdev,
                           const std::string& direct, const std::vector<ListedPort>& otherPorts,
                           const std::vector<UnlistedCard>& unlistedCards, const std::vector<std::string>& usbPrinters)
{
    std::string notice = "Tenvaro could not use the parallel port at " + hexAddress(base) +
                         " and drives a simulated port instead (its registers are kept in " + printable(simPath) +
                         "; no pin on this machine changes: watch the simulated pins with tenvaro-pins)."
                         "\n\nThrough ppdev: " +
                         ppdev + ".\n\nDirectly: " + direct + ".";
    for (std::string sentence :
         {otherPortsMessage(otherPorts), unlistedCardMessage(unlistedCards), usbPrinterMessage(usbPrinters)}) {
        if (sentence.empty())
            continue;
        sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
        notice += "\n\n" + sentence + ".";
    }
    return notice;
}

} // namespace portio
