// Reading /proc/ioports.
#include "IoPortTable.h"

#include <cctype>
#include <fstream>

namespace portio {
namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool hexDigits(const std::string& text, std::size_t from, std::size_t count)
{
    if (from + count > text.size())
        return false;
    for (std::size_t at = from; at < from + count; ++at) {
        if (!std::isxdigit(static_cast<unsigned char>(text[at])))
            return false;
    }
    return true;
}

// A PCI device's address, "0000:00:1f.3", as the kernel names its
// allocations.
bool pciAddress(const std::string& name)
{
    const std::size_t colon = name.find(':');
    return colon != std::string::npos && colon >= 4 && hexDigits(name, 0, colon) && name.size() == colon + 8 &&
           hexDigits(name, colon + 1, 2) && name[colon + 3] == ':' && hexDigits(name, colon + 4, 2) &&
           name[colon + 6] == '.' && name[colon + 7] >= '0' && name[colon + 7] <= '7';
}

bool onlyDescribesWhere(const std::string& owner) { return startsWith(owner, "PCI Bus ") || pciAddress(owner); }

bool parallelPort(const std::string& owner) { return startsWith(owner, "parport"); }

// "  03f8-03ff : serial"; nothing when the line is not of that form.
std::optional<IoPortTable::Range> rangeIn(const std::string& line)
{
    std::size_t at = line.find_first_not_of(' ');
    const std::size_t dash = line.find('-', at);
    const std::size_t colon = line.find(" : ", dash);
    if (at == std::string::npos || dash == std::string::npos || colon == std::string::npos ||
        !hexDigits(line, at, dash - at) || !hexDigits(line, dash + 1, colon - dash - 1) || dash - at > 8 ||
        colon - dash - 1 > 8)
        return std::nullopt;
    const auto first = std::uint32_t(std::stoul(line.substr(at, dash - at), nullptr, 16));
    const auto last = std::uint32_t(std::stoul(line.substr(dash + 1, colon - dash - 1), nullptr, 16));
    if (last < first)
        return std::nullopt;
    return IoPortTable::Range{first, last, line.substr(colon + 3)};
}

} // namespace

IoPortTable::IoPortTable(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (std::optional<Range> range = rangeIn(line)) {
            showsOwners_ = showsOwners_ || range->last != 0;
            ranges_.push_back(*range);
        }
    }
}

std::optional<IoPortTable::Range> IoPortTable::foreignOwner(std::uint32_t first, std::uint32_t last) const
{
    for (const Range& range : ranges_) {
        if (range.first <= last && first <= range.last && !onlyDescribesWhere(range.owner) &&
            !parallelPort(range.owner))
            return range;
    }
    return std::nullopt;
}

} // namespace portio
