// Reading a case's report: the lines the guest printed and the trace the
// program under test wrote. Shared by the checks of every machine.
#pragma once

#include "PortModel.h"
#include "VmRun.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vm {

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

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

// The writes in a TENVARO_PORTIO_TRACE file ("W 0x37A 0x05").
inline std::vector<RegisterWrite> traceWrites(const std::vector<std::string>& trace)
{
    std::vector<RegisterWrite> writes;
    for (const std::string& line : trace) {
        unsigned address = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "W 0x%x 0x%x", &address, &value) == 2)
            writes.push_back({address, std::uint8_t(value)});
    }
    return writes;
}

} // namespace vm
