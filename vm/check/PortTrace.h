// QEMU's log of every access to the parallel ports of a machine other than
// the one with a single port at 0x378: one "W 0x27a 0xc" or "R 0x278 0xa5"
// line per access, with the full I/O address (boot.sh writes it), cut into
// the guest's cases by the markers it writes to a port's base + 7.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct IoAccess {
    bool write;
    std::uint32_t address;
    std::uint8_t value;
};

class PortTrace {
public:
    explicit PortTrace(const std::string& path);

    // The accesses between the case's two markers; none when a marker is
    // missing.
    std::optional<std::vector<IoAccess>> caseAccesses(int number) const;

private:
    std::vector<IoAccess> accesses_;
};

} // namespace vm
