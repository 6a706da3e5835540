// Reading the kernel's table of file locks.
#include "LockHolder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

namespace portio {

std::optional<long> lockHolder(dev_t device, ino_t inode, const std::string& locksFile)
{
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953537 0 EOF"; a waiter has
    // "->" after the number.
    std::ifstream in(locksFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string number, type, mode, access, where;
        long pid = 0;
        if (!(words >> number >> type) || type == "->")
            continue;
        if (!(words >> mode >> access >> pid >> where))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3)
            continue;
        if (major == ::major(device) && minor == ::minor(device) && node == inode)
            return pid < 0 ? 0 : pid;
    }
    return std::nullopt;
}

} // namespace portio
