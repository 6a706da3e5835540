// A PC parallel port simulated in a small file, so that its state outlives
// the process and another program can watch or preset it.
//
// The file holds three bytes: data, status and control, in register order.
// Data and control read back what was last written; status reads whatever the
// file holds (another program sets the inputs). The port sits at the base it
// stands for; addresses outside its three registers read 0xFF and ignore
// writes, as on an empty ISA bus. With a loopback plug in (SimulatedPlug.h),
// every output write also writes the status the plug gives, so the file, and
// whoever watches it, holds what the inputs would read.
#pragma once

#include "ChosenPort.h"
#include "FileDescriptor.h"
#include "PortBackend.h"
#include "PortLayout.h"
#include "RegularFile.h"
#include "SimulatedPlug.h"

#include <cstdint>
#include <string>

namespace portio {

class SimulatedPort : public PortBackend {
public:
    // The bytes a new file starts with: data low, status of an idle port with
    // nothing attached, control as a printer driver leaves it.
    // What messages call the file.
    static constexpr const char* kWhat = "the simulated port";
    static constexpr std::uint8_t kInitialData = 0x00;
    static constexpr std::uint8_t kInitialStatus = 0x7F;
    static constexpr std::uint8_t kInitialControl = 0x0C;

    // Opens (creating if need be) the file, which must be a regular file of
    // this user (see RegularFile.h); the default file, whose name anyone can
    // guess, is opened with Links::Refuse. Throws
    // PortError with a message that says how to fix it when that
    // cannot be done. With a `plug`, the status is the plug's from the start.
    explicit SimulatedPort(std::string path, std::uint32_t base = PortLayout::kStandardBase,
                           Links links = Links::Follow, std::optional<SimulatedPlug> plug = std::nullopt);

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

    const std::string& path() const { return path_; }

    // A file in this user's private directory (see PrivateDirectory.h),
    // named after the port's base (tenvaro-port-378 for the first standard
    // port). Throws PortError when that directory cannot be had.
    static std::string defaultPath(const ChosenPort& port = ChosenPort());

private:
    void fillMissingBytes();
    // The status the plug gives for the outputs the file holds, written when
    // it differs; false when the file could not be read or written.
    bool followPlug(const SimulatedPlug& plug) noexcept;
    bool inPort(std::uint32_t address) const;

    std::string path_;
    std::uint32_t base_;
    FileDescriptor fd_;
    std::optional<SimulatedPlug> plug_;
    std::string readFault_; // told when a read failed; ended by the next read that works
};

} // namespace portio
