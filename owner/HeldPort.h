// A port another program holds, as a backend that only reads: each read
// asks the holder's owner for the registers (see HeldPortReader), and
// writes reach nothing. What `tenvaro-lines get` and `watch` read a held
// port through, with the controller they use on any port.
#pragma once

#include "HeldPortReader.h"
#include "PortBackend.h"

#include <cstdint>

namespace owner {

class HeldPort : public portio::PortBackend {
public:
    HeldPort(HeldPortReader reader, std::uint32_t base)
        : reader_(std::move(reader))
        , base_(base)
    {
    }

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t, std::uint8_t) override {}
    void emergencyWrite(std::uint32_t, std::uint8_t) noexcept override {}

private:
    HeldPortReader reader_;
    std::uint32_t base_;
};

} // namespace owner
