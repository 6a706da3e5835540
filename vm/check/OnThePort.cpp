// Splitting a port's accesses into the kernel's claim and the program's part.
#include "OnThePort.h"

namespace vm {

std::vector<RegisterWrite> writesTo(const std::vector<IoAccess>& accesses, std::uint32_t base)
{
    std::vector<RegisterWrite> writes;
    for (const IoAccess& access : accesses) {
        // Only base to base+2 pass: the difference is unsigned, so an address below base wraps to
        // a large value (base 0x378: 0x37A gives 2, 0x377 fails).
        if (access.write && access.address - base < 3)
            writes.push_back({access.address, access.value});
    }
    return writes;
}

OnThePort::OnThePort(const std::vector<IoAccess>& accesses, std::uint32_t base)
{
    const std::vector<RegisterWrite> writes = writesTo(accesses, base);
    auto first = writes.begin();
    // The first data-register write splits the list; with none, every write counts as the claim
    // and program stays empty.
    while (first != writes.end() && first->address != base)
        ++first;
    claim.assign(writes.begin(), first);
    program.assign(first, writes.end());
    for (const IoAccess& access : accesses) {
        // Reads are taken only up to that first data write, so each "before" value is the last
        // read preceding it, or stays -1.
        if (access.write && access.address == base)
            break;
        if (!access.write && access.address == base)
            dataBefore = access.value;
        if (!access.write && access.address == base + 2)
            controlBefore = access.value;
    }
}

} // namespace vm
