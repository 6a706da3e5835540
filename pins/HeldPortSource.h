// A real port another program of this user's drives (Tenvaro, a running
// `tenvaro-lines set`), read through that program's port owner: the
// registers at one moment each time, without any privilege of this
// process's and without disturbing the driver.
#pragma once

#include "ChosenPort.h"
#include "HeldPortReader.h"
#include "RegisterSource.h"

#include <memory>

class HeldPortSource : public RegisterSource {
public:
    // Nothing when no owner of this user's (or root's) holds the port.
    static std::unique_ptr<HeldPortSource> find(const portio::ChosenPort& port);

    std::optional<PortRegisters> read() override;
    void writeStatus(std::uint8_t status) override;
    bool canWriteStatus() const override { return false; }
    std::string watchedFile() const override { return {}; }
    std::string description() const override;
    std::uint32_t base() const override { return port_.base(); }

private:
    HeldPortSource(portio::ChosenPort port, owner::HeldPortReader reader)
        : port_(std::move(port))
        , reader_(std::move(reader))
    {
    }
    portio::ChosenPort port_;
    owner::HeldPortReader reader_;
};
