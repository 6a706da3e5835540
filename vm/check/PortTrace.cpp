// Reading the port log and cutting it at markers.
#include "PortTrace.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace vm {

PortTrace::PortTrace(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        char kind = 0;
        unsigned address = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "%c 0x%x 0x%x", &kind, &address, &value) == 3)
            accesses_.push_back({kind == 'W', address, std::uint8_t(value)});
    }
}

std::optional<std::vector<IoAccess>> PortTrace::between(std::uint32_t marks, std::uint8_t from, std::uint8_t to) const
{
    const auto marker = [marks](std::uint8_t value) {
        return [marks, value](const IoAccess& a) { return a.write && a.address == marks && a.value == value; };
    };
    const auto start = std::find_if(accesses_.begin(), accesses_.end(), marker(from));
    if (start == accesses_.end())
        return std::nullopt;
    const auto end = std::find_if(start + 1, accesses_.end(), marker(to));
    if (end == accesses_.end())
        return std::nullopt;
    return std::vector<IoAccess>(start + 1, end);
}

} // namespace vm
