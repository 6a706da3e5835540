// ioperm and the I/O instructions behind the byte-wide port operations.
#include "DirectPort.h"

#include "ErrnoMessage.h"
#include "FaultReport.h"
#include "IoPortTable.h"
#include "ParportDirectory.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "PortText.h"

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TENVARO_HAVE_PORT_IO 1
#else
#define TENVARO_HAVE_PORT_IO 0
#endif

namespace portio {
namespace {

// Below 0x100 every x86 PC has its own system devices, where even a read
// can change state (the DMA controller's byte flip-flop, the keyboard
// controller's output buffer); 0xCF8-0xCFF are the PCI configuration ports,
// with the chipset's reset control at 0xCF9. A mistyped base must not reach
// them.
constexpr std::uint32_t kLowestPortBase = 0x100;
constexpr std::uint32_t kPciConfigFirst = 0xCF8;
constexpr std::uint32_t kPciConfigLast = 0xCFF;

bool reachesSystemDevices(std::uint32_t base)
{
    const std::uint32_t last = base + PortLayout::kRegisterCount - 1;
    return base < kLowestPortBase || (base <= kPciConfigLast && last >= kPciConfigFirst);
}

bool inPort(std::uint32_t base, std::uint32_t address)
{
    return address >= base && address < base + PortLayout::kRegisterCount;
}

// 0 or an errno.
int grant(std::uint32_t base, bool on)
{
#if TENVARO_HAVE_PORT_IO
    return ::ioperm(base, PortLayout::kRegisterCount, on ? 1 : 0) == 0 ? 0 : errno;
#else
    (void)base;
    (void)on;
    return ENOSYS;
#endif
}

std::uint8_t in(std::uint32_t address)
{
#if TENVARO_HAVE_PORT_IO
    return ::inb(static_cast<unsigned short>(address));
#else
    (void)address;
    return 0xFF;
#endif
}

void out(std::uint32_t address, std::uint8_t value)
{
#if TENVARO_HAVE_PORT_IO
    ::outb(value, static_cast<unsigned short>(address));
#else
    (void)address;
    (void)value;
#endif
}

std::string grantAction(std::uint32_t base)
{
    return "reach the port registers at " + hexAddress(base) + " directly (ioperm)";
}

} // namespace

DirectPort::DirectPort(std::uint32_t base)
    : base_(base)
{
    // Now, while the privilege it needs may still be there: the process may
    // give it up once the port is set up, and the grant outlives that.
    granted_ = grant(base_, true) == 0;
}

DirectPort::~DirectPort()
{
    if (granted_)
        grant(base_, false);
}

void DirectPort::check(std::uint32_t base, const std::string& ioports, const std::string& parportProc)
{
    const auto refuse = [](const std::string& why) { throw PortError(PortError::Kind::Unavailable, why); };
    if (!TENVARO_HAVE_PORT_IO)
        refuse("direct port access exists only on x86 PCs");
    if (reachesSystemDevices(base))
        refuse(systemRangeMessage(base));
    const std::uint32_t last = base + PortLayout::kRegisterCount - 1;
    const IoPortTable table(ioports);
    if (!table.showsOwners() && !ParportDirectory(parportProc).portAt(base))
        refuse(blindTableMessage(base));
    if (const std::optional<IoPortTable::Range> owned = table.foreignOwner(base, last))
        refuse(foreignRangeMessage(base, owned->owner, owned->first, owned->last));
    if (const int error = grant(base, true))
        throw PortError::fromErrno(PortError::Kind::Unavailable, Resource::IoPermission, grantAction(base), error);
    // An empty ISA bus reads 0xFF everywhere, while a port driving its data
    // lines (its normal direction) reads bit 5 of control clear.
    bool allOnes = true;
    for (unsigned offset = 0; offset < PortLayout::kRegisterCount; ++offset)
        allOnes = allOnes && in(base + offset) == 0xFF;
    grant(base, false);
    if (allOnes)
        refuse(emptyBusMessage(base));
}

bool DirectPort::ensureAccess()
{
    if (granted_)
        return true;
    if (const int error = grant(base_, true)) {
        if (!faulted_)
            reportFault(errnoMessage(Resource::IoPermission, grantAction(base_), error));
        faulted_ = true;
        return false;
    }
    granted_ = true;
    return true;
}

std::optional<std::uint8_t> DirectPort::tryRead(std::uint32_t address)
{
    if (!inPort(base_, address))
        return 0xFF;
    if (!ensureAccess())
        return std::nullopt;
    return in(address);
}

void DirectPort::write(std::uint32_t address, std::uint8_t value)
{
    if (!inPort(base_, address) || !ensureAccess())
        return;
    out(address, value);
}

void DirectPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    // ioperm is a plain system call; outb is one instruction.
    if (inPort(base_, address) && (granted_ || grant(base_, true) == 0))
        out(address, value);
}

} // namespace portio
