// What stands between the user and the port asked for, in one sentence each
// with how to get past it: no port at that base, others registered on it,
// another Tenvaro driving it, no lock for it, which ports the machine has
// instead, and why a USB printer adapter is none of them. Names from the
// system (drivers, processes, paths) come in already made printable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace portio {

// The kernel lists no parallel port at `base`; `listed` holds the bases it
// does list (empty when the parport driver is not loaded at all).
std::string noPortMessage(std::uint32_t base, const std::vector<std::uint32_t>& listed);

// Registering on the port failed because others are registered on it. Each
// holder is a description such as "the lp printer driver (lp0)".
std::string portHeldMessage(std::uint32_t base, const std::string& device, const std::vector<std::string>& holders);

// Why the direct way was not tried: `holders` (as for portHeldMessage) are
// registered on the port, and writing behind their back would fight them.
std::string directNotTriedMessage(const std::vector<std::string>& holders);

// Direct access to `base` is refused, whoever asks (root too): `holders` (as
// for portHeldMessage) are registered on the port through the parport
// driver, and writes behind their back would drive over their session.
std::string directHeldMessage(std::uint32_t base, const std::vector<std::string>& holders);

// Why the direct way was not tried: the port's shared lock could not be had
// (`why`), and nothing else keeps another user's direct access off the port.
std::string directWithoutSharedLockMessage(const std::string& why);

// `base` lies among the PC's own system devices, where no parallel port is,
// so it is never read or written directly.
std::string systemRangeMessage(std::uint32_t base);

// The kernel has given I/O ports first..last, among `base`'s registers, to
// `owner` (a driver other than a parallel port's, as /proc/ioports names
// it), so they are never read or written directly.
std::string foreignRangeMessage(std::uint32_t base, const std::string& owner, std::uint32_t first, std::uint32_t last);

// /proc/ioports does not show this process who owns the I/O ports (it lacks
// CAP_SYS_ADMIN, as a program given only CAP_SYS_RAWIO does), and the
// parport driver lists no port at `base`, so it cannot tell whether another
// device's registers (a serial port's) lie there: `base` is never reached
// directly.
std::string blindTableMessage(std::uint32_t base);

// Nothing answers at `base` when its registers are read directly.
std::string emptyBusMessage(std::uint32_t base);

// Another process holds the lock on `port` (e.g. "the parallel port at
// 0x378"); `pid` is 0 when it is not known, `name` the process's own name
// (as it set it: escaped here), empty when not known.
std::string inUseMessage(const std::string& port, long pid, const std::string& name);

// No lock can be had for `port` (e.g. "the parallel port at 0x378");
// `why` is the lock's own error. A real port is never driven without one.
std::string noLockMessage(const std::string& port, const std::string& why);

// `port` is driven under this user's private lock `path` only, since its
// shared lock could not be had (`why`): told, not asked.
std::string privateLockMessage(const std::string& port, const std::string& path, const std::string& why);

// A parallel port the kernel lists, for telling the user which ports exist.
struct ListedPort {
    std::string device; // "/dev/parport0"
    std::uint32_t base;
    std::vector<std::string> holders; // as for portHeldMessage; empty when free
};

// Names each port and how to choose one instead of the port asked for; empty
// when there is none.
std::string otherPortsMessage(const std::vector<ListedPort>& ports);

// PCI parallel cards ("0000:03:00.0" with its first I/O range) whose port
// the kernel does not list: the driver is to be loaded with that base; empty
// when there is none.
struct UnlistedCard {
    std::string slot;
    std::uint32_t ioBase;
};
std::string unlistedCardMessage(const std::vector<UnlistedCard>& cards);

// TENVARO_PORT is unset and the kernel lists no port at the standard base:
// `device` ("/dev/parport0") at `base` is driven instead, and how to choose.
std::string defaultPortMessage(const std::string& device, std::uint32_t base);

// `adapters` ("/dev/usb/lp0") are USB printer adapters, which cannot be
// driven line by line, and what can; empty when there is none.
std::string usbPrinterMessage(const std::vector<std::string>& adapters);

} // namespace portio
