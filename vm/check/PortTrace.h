// QEMU's log of every access to the parallel ports of a machine: one
// "W 0x37a 0xc" or "R 0x278 0xa5" line per access, with the full I/O address
// (boot.sh writes it), cut by the markers the guest writes.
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

    // The accesses between the write of `from` to `marks` and the next write
    // of `to` there; none when a marker is missing.
    std::optional<std::vector<IoAccess>> between(std::uint32_t marks, std::uint8_t from, std::uint8_t to) const;

private:
    std::vector<IoAccess> accesses_;
};

} // namespace vm
