// Opening, locking and claiming a port's ppdev device.
#include "ParportClaim.h"

#include "CallDeadline.h"
#include "ParportDirectory.h"
#include "PortError.h"
#include "PortLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portio {
namespace {

// A claim beside an idle printer driver is granted at once; one that takes
// longer waits for a print job.
constexpr std::chrono::milliseconds kClaimWait{500};

[[noreturn]] void failCall(const char* operation, std::uint32_t base, const std::string& device, int error)
{
    throw PortError::systemCall(PortError::Kind::Unavailable, operation, deviceFacts(base, device), error);
}

} // namespace

ParportClaim::ParportClaim(const ParportDirectory& directory, const std::string& port, std::uint32_t base)
    : base_(base)
    , device_(directory.devicePath(port))
{
    openDevice();
    if (claimExclusively())
        return;
    // Refused since others are registered. The printer driver alone, idle,
    // lets a claim beside it through at once, and the kernel then keeps it
    // off the port until the release: a print job sent meanwhile waits.
    if (directory.onlyIdlePrinterDriver(port) && claimBesidePrinter())
        return;
    PortFacts facts = deviceFacts(base_, device_);
    facts.holders = directory.holders(port);
    throw PortError(PortError::Kind::Held, PortError::Problem::Held, facts);
}

bool ParportClaim::present(const std::string& device)
{
    struct stat status = {};
    return ::stat(device.c_str(), &status) == 0 || errno != ENOENT;
}

// Opened and locked, before anything is asked of the port: a second Tenvaro
// is refused naming the first, whatever the port's registrations say.
void ParportClaim::openDevice()
{
    fd_.reset(); // a new descriptor's lock would meet the old one's
    fd_.reset(::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd_) {
        const int error = errno;
        failCall("open", base_, device_, error);
    }
    PortLock::takeOn(fd_.get(), device_);
}

bool ParportClaim::claimExclusively()
{
    if (::ioctl(fd_.get(), PPEXCL) != 0) {
        const int error = errno;
        failCall("ask for exclusive use of", base_, device_, error);
    }
    if (::ioctl(fd_.get(), PPCLAIM) == 0) {
        claimed_ = true;
        return true;
    }
    const int error = errno;
    // ENXIO here means the port exists (the kernel listed it) but others
    // are registered on it, so an exclusive claim cannot be granted.
    if (error != ENXIO)
        failCall("claim", base_, device_, error);
    return false;
}

bool ParportClaim::claimBesidePrinter()
{
    // The refused registration stays exclusive on its descriptor: a new one,
    // locked afresh.
    openDevice();
    int error = 0;
    {
        // A print job that began since the look waits for nobody: the claim
        // would wait for it, so it is given up.
        const CallDeadline deadline(kClaimWait);
        if (::ioctl(fd_.get(), PPCLAIM) == 0) {
            claimed_ = true;
            besidePrinter_ = true;
            return true;
        }
        error = errno;
    }
    if (error == EINTR || error == ENXIO)
        return false; // someone came first: named by the caller
    failCall("claim", base_, device_, error);
}

ParportClaim::~ParportClaim()
{
    if (claimed_)
        ::ioctl(fd_.get(), PPRELEASE);
}

PortFacts deviceFacts(std::uint32_t base, const std::string& device)
{
    PortFacts facts;
    facts.base = base;
    facts.device = device;
    facts.resource = Resource::ParportDevice;
    return facts;
}

} // namespace portio
