// The port through the kernel's ppdev driver (/dev/parportN): no root
// needed, only membership of the group that owns the device (lp on Debian).
//
// The port is claimed for the object's lifetime, so no printer driver or
// other program can slip in between a read and the write that follows it;
// the device is locked for as long, so a second Tenvaro is refused naming
// this one (see ParportClaim: exclusive, or beside an idle printer driver).
//
// Claiming makes the kernel write its own idle value to the control register,
// and PPRCONTROL returns the kernel's copy of control bits 0-3 rather than
// reading the port; so "the control value as found" is the one right after
// the claim.
#pragma once

#include "ChosenPort.h"
#include "ParportClaim.h"
#include "PortBackend.h"

#include <cstdint>
#include <string>

namespace portio {

class ParportDirectory;

class PpdevPort : public PortBackend {
public:
    // Finds the device for `port`, opens, locks and claims it; throws
    // PortError (why, and how to fix it): Unavailable when the port is not
    // there or not permitted, InUse (Locked) when another Tenvaro holds the
    // device's lock, Held when someone other than an idle printer driver is
    // registered on it.
    PpdevPort(const ParportDirectory& directory, const ChosenPort& port);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

    const std::string& device() const { return claim_.device(); }
    // Claimed beside the printer driver rather than exclusively.
    bool besidePrinter() const { return claim_.besidePrinter(); }

private:
    static std::string portOf(const ParportDirectory& directory, std::uint32_t base);
    bool control(unsigned long request, std::uint8_t* value, const char* what);

    std::uint32_t base_;
    ParportClaim claim_;
    std::string fault_; // told at the first failure of a run; the next access that works ends it
};

} // namespace portio
