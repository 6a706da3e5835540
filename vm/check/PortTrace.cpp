// Reading the full-address port log and finding the cases in it.
#include "PortTrace.h"

#include "Scenario.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace vm {
namespace {

constexpr std::uint32_t kMarkerOffset = kMarkerAddress & 7;

bool isMarker(const IoAccess& access, std::uint8_t value)
{
    return access.write && (access.address & 7) == kMarkerOffset && access.value == value;
}

} // namespace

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

std::optional<std::vector<IoAccess>> PortTrace::caseAccesses(int number) const
{
    const auto start = std::find_if(accesses_.begin(), accesses_.end(),
                                    [&](const IoAccess& a) { return isMarker(a, std::uint8_t(kCaseStart + number)); });
    if (start == accesses_.end())
        return std::nullopt;
    const auto end = std::find_if(start + 1, accesses_.end(),
                                  [&](const IoAccess& a) { return isMarker(a, std::uint8_t(kCaseEnd + number)); });
    if (end == accesses_.end())
        return std::nullopt;
    return std::vector<IoAccess>(start + 1, end);
}

} // namespace vm
