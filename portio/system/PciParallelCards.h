// The parallel port cards on the PCI bus, as sysfs lists them
// (/sys/bus/pci/devices/*/class 0x0701xx, a parallel controller), with the
// first I/O range of each: where its port usually is. A card the kernel's
// parport_pc driver did not take lists no parallel port, and the way to it
// is loading the driver with that base.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace portio {

class PciParallelCards {
public:
    struct Card {
        std::string slot; // "0000:03:00.0"
        std::uint32_t ioBase;
        // Every I/O range of the card, first to last port, in the order
        // sysfs lists them (ioBase's first).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ioRanges;
    };

    explicit PciParallelCards(std::string root = "/sys/bus/pci/devices");

    // In slot order; a card without an I/O range is left out.
    std::vector<Card> cards() const;

private:
    std::string root_;
};

} // namespace portio
