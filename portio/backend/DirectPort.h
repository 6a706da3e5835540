// The port through the processor's I/O instructions (x86 only): ioperm for
// the port's three registers, then inb/outb. Needs root or CAP_SYS_RAWIO.
//
// Access to exactly the three registers is taken when it is made (so the
// process may give up root afterwards), but nothing is touched until the
// first call asks, and reads are the port's own values, so the control
// register as found is the true one (bits 4-7 included), unlike through ppdev;
// where the device is claimed (below), that is the value the claim left.
//
// Where the port has a device (/dev/parportN), the port is also claimed
// through it for the object's lifetime (see ParportClaim), so ppdev users,
// the printer driver and direct access all follow the kernel's one rule.
#pragma once

#include "ParportClaim.h"
#include "PortBackend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace portio {

class DirectPort : public PortBackend {
public:
    // `claim`: the port's device, claimed; none where the port has no device.
    explicit DirectPort(std::uint32_t base, std::unique_ptr<ParportClaim> claim = nullptr);
    ~DirectPort() override;
    DirectPort(const DirectPort&) = delete;
    DirectPort& operator=(const DirectPort&) = delete;

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

    // Returns when the registers at `base` may be reached and something
    // answers there; otherwise throws PortError (Unavailable) saying why
    // not, and how to fix it. Only reads the registers,
    // which changes nothing on a parallel port. Refused before anything is
    // read or ioperm is asked for: a base among the PC's own system devices
    // (below 0x100, the PCI configuration ports), whatever the kernel says,
    // and one whose registers the kernel gave to a driver other than a
    // parallel port's (`ioports`, see IoPortTable). Where that table does
    // not show owners (to a process without CAP_SYS_ADMIN), only a base the
    // parport driver lists (`parportProc`, see ParportDirectory) is taken:
    // the driver holds that port's registers, so no other driver can.
    // With Reads::No, all but the reads (and the empty bus they find): what
    // may be refused before the port is claimed.
    enum class Reads { Yes, No };
    static void check(std::uint32_t base, const std::string& ioports = "/proc/ioports",
                      const std::string& parportProc = "/proc/sys/dev/parport", Reads reads = Reads::Yes);

private:
    bool ensureAccess();

    std::unique_ptr<ParportClaim> claim_; // declared first: released last, after the registers
    std::uint32_t base_;
    bool granted_ = false;
    bool faulted_ = false;
};

} // namespace portio
