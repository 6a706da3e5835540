// ioperm and the I/O instructions behind the byte-wide port operations.
#include "DirectPort.h"

#include "FaultReport.h"
#include "IoPortTable.h"
#include "ParportDirectory.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "PortText.h"

#include <cerrno>
#include <utility>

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

// What direct access asks the kernel for, on the port at `base`.
constexpr const char* kGrant = "reach the port registers at";

PortFacts grantFacts(std::uint32_t base)
{
    PortFacts facts;
    facts.base = base;
    facts.resource = Resource::IoPermission;
    return facts;
}

} // namespace

DirectPort::DirectPort(std::uint32_t base, std::unique_ptr<ParportClaim> claim)
    : claim_(std::move(claim))
    , base_(base)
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

void DirectPort::check(std::uint32_t base, const std::string& ioports, const std::string& parportProc, Reads reads)
{
    using Problem = PortError::Problem;
    const PortFacts facts = grantFacts(base);
    const auto refuse = [&facts](Problem problem) { throw PortError(PortError::Kind::Unavailable, problem, facts); };
    if (!TENVARO_HAVE_PORT_IO)
        refuse(Problem::NoPortIo);
    if (reachesSystemDevices(base))
        refuse(Problem::SystemRange);
    const std::uint32_t last = base + PortLayout::kRegisterCount - 1;
    const IoPortTable table(ioports);
    if (!table.showsOwners() && !ParportDirectory(parportProc).portAt(base))
        refuse(Problem::BlindTable);
    if (const std::optional<IoPortTable::Range> owned = table.foreignOwner(base, last)) {
        PortFacts foreign = facts;
        foreign.owner = owned->owner;
        foreign.first = owned->first;
        foreign.last = owned->last;
        throw PortError(PortError::Kind::Unavailable, Problem::ForeignRange, foreign);
    }
    if (const int error = grant(base, true))
        throw PortError::systemCall(PortError::Kind::Unavailable, kGrant, facts, error);
    if (reads == Reads::No) {
        grant(base, false);
        return;
    }
    // An empty ISA bus reads 0xFF everywhere, while a port driving its data
    // lines (its normal direction) reads bit 5 of control clear.
    bool allOnes = true;
    for (unsigned offset = 0; offset < PortLayout::kRegisterCount; ++offset)
        allOnes = allOnes && in(base + offset) == 0xFF;
    grant(base, false);
    if (allOnes)
        refuse(Problem::EmptyBus);
}

bool DirectPort::ensureAccess()
{
    if (granted_)
        return true;
    if (const int error = grant(base_, true)) {
        if (!faulted_)
            reportFault(faultMessage(kGrant, grantFacts(base_), error));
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
