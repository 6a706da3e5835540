// The register layout of a standard PC parallel port: three byte-wide
// registers from its base address, data, status and control, in that order.
// The controller addresses the port it is given at the base its program
// chose; 0x378, the first standard port's, is the default.
#pragma once

#include <cstdint>

namespace portio {

struct PortLayout {
    // The first standard port: the one the controller addresses.
    static constexpr std::uint32_t kStandardBase = 0x378;

    static constexpr std::uint32_t kDataOffset = 0;
    static constexpr std::uint32_t kStatusOffset = 1;
    static constexpr std::uint32_t kControlOffset = 2;
    static constexpr std::uint32_t kRegisterCount = 3;

    // Where a port's base can be. Every port's base is a multiple of 4: the
    // three standard ones, and a PCI card's, which is aligned to the size of
    // its I/O window; an address between (0x37A, the control register) is a
    // register of something. The highest leaves room for a port's eight
    // addresses below 0x10000.
    static constexpr std::uint32_t kBaseAlignment = 4;
    static constexpr std::uint32_t kHighestBase = 0xFFF8;
};

} // namespace portio
