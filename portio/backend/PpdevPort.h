// The port through the kernel's ppdev driver (/dev/parportN): no root
// needed, only membership of the group that owns the device (lp on Debian).
//
// The port is claimed for the object's lifetime, so no printer driver or
// other program can slip in between a read and the write that follows it.
// The claim is exclusive when nobody else is registered on the port. When
// the kernel's printer driver (lp) is, as on a desktop with printing set up,
// and is idle, the claim is made beside it: the kernel then holds lp's print
// jobs back until the release. Anyone else registered, or a print job being
// sent, refuses the start at once: a plain claim would wait for them, and
// freeze every other ppdev call of this process meanwhile.
//
// Claiming makes the kernel write its own idle value to the control register,
// and PPRCONTROL returns the kernel's copy of control bits 0-3 rather than
// reading the port; so "the control value as found" is the one right after
// the claim.
#pragma once

#include "ChosenPort.h"
#include "FileDescriptor.h"
#include "PortBackend.h"

#include <cstdint>
#include <string>

namespace portio {

class ParportDirectory;

class PpdevPort : public PortBackend {
public:
    // Finds the device for `port`, opens and claims it; throws PortError
    // (why, and how to fix it): Unavailable when the port is not there or
    // not permitted, Held when someone other than an idle printer driver is
    // registered on it.
    PpdevPort(const ParportDirectory& directory, const ChosenPort& port);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

    const std::string& device() const { return device_; }
    // Claimed beside the printer driver rather than exclusively.
    bool besidePrinter() const { return shared_; }

private:
    void open(const ParportDirectory& directory);
    void openDevice();
    bool claimExclusively();
    bool claimBesidePrinter();
    bool control(unsigned long request, std::uint8_t* value, const char* what);

    std::uint32_t base_;
    std::string device_;
    FileDescriptor fd_;
    bool claimed_ = false;
    bool shared_ = false;
    std::string fault_; // told at the first failure of a run; the next access that works ends it
};

} // namespace portio
