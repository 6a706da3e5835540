// The register layout of a standard PC parallel port: three byte-wide
// registers from its base address, data, status and control, in that order.
// The controller addresses the first standard port; a port chosen elsewhere
// is reached by moving those addresses (see RemappedPort).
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
};

} // namespace portio
