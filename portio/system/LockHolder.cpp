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

std::string processName(long pid, const std::string& processes)
{
    if (pid <= 0)
        return "";
    std::ifstream in(processes + "/" + std::to_string(pid) + "/comm");
    std::ostringstream text;
    text << in.rdbuf();
    std::string name = text.str();
    if (!name.empty() && name.back() == '\n')
        name.pop_back(); // the kernel's; the name may hold newlines of its own
    return name;
}

namespace {

// The parent of `pid`, from /proc/PID/stat; 0 when it cannot be read.
long parentOf(long pid, const std::string& processes)
{
    std::ifstream in(processes + "/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    return parent;
}

} // namespace

long programHolding(long pid, const std::string& processes)
{
    if (processName(pid, processes) != "tenvaro-owner")
        return pid;
    const long parent = parentOf(pid, processes);
    return parent > 1 ? parent : pid;
}

bool processEnded(long pid, const std::string& processes)
{
    // "1234 (name) S 1 ...": the state follows the last parenthesis, since
    // the name may hold any character.
    std::ifstream in(processes + "/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return true;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false; // unreadable: taken for running
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

} // namespace portio
