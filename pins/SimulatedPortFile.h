// The simulated port's three-byte file, read afresh on every change so that a
// file replaced by another program (rather than written in place) is seen.
#pragma once

#include "ChosenPort.h"
#include "RegisterSource.h"
#include "RegularFile.h"

class SimulatedPortFile : public RegisterSource {
public:
    // Creates the file with an idle port's bytes if it is not there yet (so
    // the monitor may start before the application); throws
    // portio::PortError with a message saying how to fix it otherwise.
    // `port` is the one the file stands for (named in the description).
    // Every opening, the first and each re-read, takes only a regular file
    // of this user's; with Links::Refuse (the default file, in a directory
    // others may write) never through a symbolic link.
    explicit SimulatedPortFile(std::string path, const portio::ChosenPort& port = portio::ChosenPort(),
                               portio::Links links = portio::Links::Follow);

    std::optional<PortRegisters> read() override;
    void writeStatus(std::uint8_t status) override;
    bool canWriteStatus() const override { return true; }
    std::string watchedFile() const override { return path_; }
    std::string description() const override;
    std::uint32_t base() const override { return port_.base(); }
    PortVariables linesVariables() const override;

private:
    portio::FileDescriptor open(int flags) const;

    std::string path_;
    portio::ChosenPort port_;
    portio::Links links_;
};
