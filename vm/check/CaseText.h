// Reading a case's report: the lines the guest printed and the trace the
// program under test wrote. Shared by the checks of every machine.
#pragma once

#include "PortModel.h"
#include "VmRun.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vm {

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first line that starts with `prefix`, whole; empty when none does.
inline std::string lineStarting(const CaseResult& result, const std::string& prefix)
{
    for (const std::string& line : result.output) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    }
    return "";
}

inline std::string allOutput(const CaseResult& result)
{
    std::string text;
    for (const std::string& line : result.output)
        text += line + "\n";
    return text;
}

// Every line that starts with `prefix`, without it.
inline std::vector<std::string> linesStarting(const CaseResult& result, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : result.output) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

// What the guest put on the register at `address` before the case
// ("put 0x378 0xA5"); -1 when it put nothing there.
inline int putBefore(const CaseResult& result, std::uint32_t address)
{
    for (const std::string& line : result.output) {
        unsigned at = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "put 0x%x 0x%x", &at, &value) == 2 && at == address)
            return int(value);
    }
    return -1;
}

// The byte a session pulsed out ("pulse P"); 0 when it names none.
inline char pulseOf(const CaseResult& result)
{
    const std::string line = lineStarting(result, "pulse ");
    return line.size() == 7 ? line[6] : 0;
}

// The registers as found, from the first two reads of a program's trace:
// the data and then the control register of the port at `base`, which the
// program's controller addresses.
inline bool foundIn(const std::vector<std::string>& trace, std::uint8_t& data, std::uint8_t& control,
                    std::uint32_t base = PortModel::kData)
{
    unsigned dataAt = 0;
    unsigned controlAt = 0;
    unsigned d = 0;
    unsigned c = 0;
    if (trace.size() < 2 || std::sscanf(trace[0].c_str(), "R 0x%x 0x%x", &dataAt, &d) != 2 ||
        std::sscanf(trace[1].c_str(), "R 0x%x 0x%x", &controlAt, &c) != 2 || dataAt != base ||
        controlAt != base + (PortModel::kControl - PortModel::kData))
        return false;
    data = std::uint8_t(d);
    control = std::uint8_t(c);
    return true;
}

// The writes in a TENVARO_PORTIO_TRACE file ("W 0x37A 0x05") of a program
// on the port at `base`, as the model names them: at 0x378's addresses.
inline std::vector<RegisterWrite> traceWrites(const std::vector<std::string>& trace,
                                              std::uint32_t base = PortModel::kData)
{
    std::vector<RegisterWrite> writes;
    for (const std::string& line : trace) {
        unsigned address = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "W 0x%x 0x%x", &address, &value) == 2)
            writes.push_back({address - base + PortModel::kData, std::uint8_t(value)});
    }
    return writes;
}

} // namespace vm
