// Who holds a lock on a file, as the kernel says it (/proc/locks), so that a
// refusal names the real holder: text inside a lock file could be written by
// anyone who can write the file.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace portio {

// The process id of a process holding a lock on the file (`device`, `inode`),
// 0 when it runs in a pid namespace this process cannot see; nothing when no
// one holds one. Processes waiting for the lock do not count.
std::optional<long> lockHolder(dev_t device, ino_t inode, const std::string& locksFile = "/proc/locks");

// True when the process `pid` no longer runs: gone, or a zombie its parent
// has not yet collected. The kernel goes on naming a lock's taker after it
// ended, while a process that inherited the lock's file (its guard) holds it.
bool processEnded(long pid, const std::string& processes = "/proc");

// The program a lock's holder `pid` holds the port for: the parent of a
// port's owner process (tenvaro-owner, which the program started and which
// alone holds the port), so that a refusal names the program the user
// knows; `pid` itself otherwise.
long programHolding(long pid, const std::string& processes = "/proc");

// The name of the process `pid` as it set it (/proc/PID/comm, at most 15
// bytes, any of them), unescaped; empty when it cannot be read.
std::string processName(long pid, const std::string& processes = "/proc");

} // namespace portio
