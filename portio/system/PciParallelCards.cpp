// Reading sysfs's PCI devices for parallel port cards.
#include "PciParallelCards.h"

#include "PortLayout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace portio {
namespace fs = std::filesystem;
namespace {

// PCI class 07 (communication controller), subclass 01 (parallel), any
// programming interface.
constexpr unsigned long kParallelClass = 0x0701;
// The flags column's bit for an I/O port range (the kernel's IORESOURCE_IO).
constexpr unsigned long long kIoRange = 0x100;

bool isParallel(const fs::path& device)
{
    std::ifstream in(device / "class");
    unsigned long code = 0;
    in >> std::hex >> code;
    return in && (code >> 8) == kParallelClass;
}

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The I/O ranges, from the "start end flags" lines; only ranges a port's
// registers could lie in (aligned, inside the I/O space).
Ranges ioRanges(const fs::path& device)
{
    Ranges found;
    std::ifstream in(device / "resource");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned long long start = 0, end = 0, flags = 0;
        if (!(fields >> std::hex >> start >> end >> flags))
            break;
        if ((flags & kIoRange) && start != 0 && start <= PortLayout::kHighestBase &&
            start % PortLayout::kBaseAlignment == 0 && end >= start && end <= 0xFFFF)
            found.emplace_back(std::uint32_t(start), std::uint32_t(end));
    }
    return found;
}

} // namespace

PciParallelCards::PciParallelCards(std::string root)
    : root_(std::move(root))
{
}

std::vector<PciParallelCards::Card> PciParallelCards::cards() const
{
    std::vector<Card> found;
    std::error_code error;
    fs::directory_iterator it(root_, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (!isParallel(it->path()))
            continue;
        Ranges ranges = ioRanges(it->path());
        if (!ranges.empty())
            found.push_back({it->path().filename().string(), ranges.front().first, std::move(ranges)});
    }
    std::sort(found.begin(), found.end(), [](const Card& a, const Card& b) { return a.slot < b.slot; });
    return found;
}

} // namespace portio
