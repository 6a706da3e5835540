// Who the kernel has given the PC's I/O ports to, as /proc/ioports lists
// them ("  03f8-03ff : serial", nested by indentation), so that direct
// access keeps off registers another driver owns: a base mistyped or guessed
// (0x3F8 for a serial port) must not write into that device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace portio {

class IoPortTable {
public:
    struct Range {
        std::uint32_t first;
        std::uint32_t last;
        std::string owner; // as the kernel names it: "serial", "parport0"
    };

    // Reads `path`; a table that cannot be read lists nothing.
    explicit IoPortTable(const std::string& path = "/proc/ioports");

    // Whether the table shows who owns what. Without CAP_SYS_ADMIN the
    // kernel shows every range as 0000-0000, which overlaps no port, so a
    // blind table, like one that could not be read, says nothing about a
    // base's owner: "no owner" must not be read into it.
    bool showsOwners() const { return showsOwners_; }

    // The first range overlapping first..last that a driver other than a
    // parallel port's holds; none when there is none. Ranges that only
    // describe where things may lie (a PCI bus's window, a PCI device's
    // allocation, which holds whatever driver sits inside it) are passed
    // over; the entries nested in them count.
    std::optional<Range> foreignOwner(std::uint32_t first, std::uint32_t last) const;

private:
    std::vector<Range> ranges_;
    bool showsOwners_ = false;
};

} // namespace portio
