// The lists of line names, built from the pin table's rows.
#include "LineNames.h"

#include "LinePins.h"

#include <functional>
#include <vector>

using portio::PinRole;
using portio::PortRegister;

namespace {

bool isData(const LinePin& line) { return line.reg == PortRegister::Data; }
bool hasRole(const LinePin& line, PinRole role) { return line.info->role == role; }

// The chosen lines' names, comma-separated, in pin order.
std::string listed(const std::function<bool(const LinePin&)>& chosen,
                   const std::function<std::string_view(const LinePin&)>& nameOf)
{
    std::string list;
    for (const LinePin& line : kLinePins) {
        if (chosen(line))
            list += (list.empty() ? "" : ", ") + std::string(nameOf(line));
    }
    return list;
}

std::string run(int first, int last)
{
    if (last - first >= 2)
        return std::to_string(first) + "-" + std::to_string(last);
    return last == first ? std::to_string(first) : std::to_string(first) + ", " + std::to_string(last);
}

} // namespace

std::string LineNames::dataRange()
{
    std::vector<std::string_view> data;
    for (const LinePin& line : kLinePins)
        if (isData(line))
            data.push_back(line.name);
    return std::string(data.front()) + "-" + std::string(data.back());
}

std::string LineNames::names(PinRole role)
{
    return listed([role](const LinePin& line) { return hasRole(line, role) && !isData(line); },
                  [](const LinePin& line) { return line.name; });
}

std::string LineNames::otherLabels(PinRole role)
{
    return listed([role](const LinePin& line) { return hasRole(line, role) && line.info->label != line.name; },
                  [](const LinePin& line) { return line.info->label; });
}

std::string LineNames::pinNumbers(bool outputsOnly)
{
    std::string list;
    const auto add = [&list](int first, int last) { list += (list.empty() ? "" : ", ") + run(first, last); };
    int first = 0;
    int last = 0;
    for (const LinePin& line : kLinePins) {
        if (outputsOnly && !line.output)
            continue;
        if (first != 0 && line.pin == last + 1) {
            last = line.pin;
            continue;
        }
        if (first != 0)
            add(first, last);
        first = last = line.pin;
    }
    if (first != 0)
        add(first, last);
    return list;
}
