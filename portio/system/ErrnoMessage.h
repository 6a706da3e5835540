// Turns a failed system call into one sentence that says what was tried,
// what the system answered and, where the kind of resource tells which, how
// to fix it, so every backend words its errors the same way.
#pragma once

#include <string>

namespace portio {

// What the failed call was reaching for: it decides the fix offered.
enum class Resource {
    ParportDevice, // a ppdev device, /dev/parportN: group lp, the kernel modules
    IoPermission,  // the I/O ports themselves (ioperm): root or CAP_SYS_RAWIO
    File,          // a file of the user's: the simulated port, the trace, a lock
    Process,       // a process of the program's own (fork): the process limit, memory
};

// "cannot <action>: <the system's words> (<how to fix it>)"; `action` says
// what was tried, e.g. "open /dev/parport0".
std::string errnoMessage(Resource resource, const std::string& action, int error);

} // namespace portio
