// What reached one port in a stretch of the port log: the kernel's claim
// (every write before the first to the data register), the program's writes
// from there on, and the registers as the port held them before that first
// data write. Shared by the checks of every machine.
#pragma once

#include "PortModel.h"
#include "PortTrace.h"

#include <cstdint>
#include <vector>

namespace vm {

// The writes to the data, status and control registers of the port at `base`.
std::vector<RegisterWrite> writesTo(const std::vector<IoAccess>& accesses, std::uint32_t base);

struct OnThePort {
    OnThePort(const std::vector<IoAccess>& accesses, std::uint32_t base);

    // Bits 4-7 the kernel keeps in its copy of control, from its claim.
    std::uint8_t kernelBits() const { return claim.empty() ? 0 : claim.back().value & 0xF0; }

    std::vector<RegisterWrite> claim;
    std::vector<RegisterWrite> program;
    int dataBefore = -1;    // the data register when last read before the program's first write
    int controlBefore = -1; // the same for control
};

} // namespace vm
