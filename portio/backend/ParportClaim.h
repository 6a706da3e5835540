// A parallel port's device (/dev/parportN) opened, locked and claimed: the
// kernel's claim decides who drives the port, for ppdev and direct access
// alike, and the lock on the open device keeps a second Tenvaro off it.
//
// The device is opened read-write, then an exclusive flock is taken on that
// open file (see PortLock::takeOn): only a user who can open the device can
// take it, and such a user may drive the port anyway. A guard process forked
// later shares the open file, and with it both the lock and the claim.
//
// The claim is exclusive when nobody else is registered on the port. When
// the kernel's printer driver (lp) is, as on a desktop with printing set up,
// and is idle, the claim is made beside it: the kernel then holds lp's print
// jobs back until the release. Anyone else registered, or a print job being
// sent, refuses the start at once: a plain claim would wait for them, and
// freeze every other ppdev call of this process meanwhile.
#pragma once

#include "FileDescriptor.h"

#include <cstdint>
#include <string>

#include "PortError.h"

namespace portio {

class ParportDirectory;

class ParportClaim {
public:
    // Opens, locks and claims `port`'s device ("parport0", at `base`);
    // throws PortError (why, and how to fix it): Unavailable when the device
    // cannot be opened or claimed, InUse (Locked, naming the holder) when
    // another open file of the device holds its lock, Held when someone
    // other than an idle printer driver is registered on the port.
    ParportClaim(const ParportDirectory& directory, const std::string& port, std::uint32_t base);
    // Releases the claim; closing the device drops the lock.
    ~ParportClaim();
    ParportClaim(const ParportClaim&) = delete;
    ParportClaim& operator=(const ParportClaim&) = delete;

    // Whether there is a device at `device` to claim at all (the node
    // exists, whatever this user may do with it).
    static bool present(const std::string& device);

    int fd() const { return fd_.get(); }
    const std::string& device() const { return device_; }
    // Claimed beside the printer driver rather than exclusively.
    bool besidePrinter() const { return besidePrinter_; }

private:
    void openDevice();
    bool claimExclusively();
    bool claimBesidePrinter();

    std::uint32_t base_;
    std::string device_;
    FileDescriptor fd_;
    bool claimed_ = false;
    bool besidePrinter_ = false;
};

// The facts of the port at `base` reached through `device`, for every
// failure told about it.
PortFacts deviceFacts(std::uint32_t base, const std::string& device);

} // namespace portio
