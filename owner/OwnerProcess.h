// Starts the owner of the port for this program: the small process that
// alone holds it (see PortOwner), started from `main` before the program
// has anything else, so that this process never holds the port's device or
// its I/O permission, and whatever it loads later (the toolkit's plugins)
// cannot reach the port but through the owner.
//
// The owner gets this process's privileges for the port: it runs as root
// under sudo, and a program given CAP_SYS_RAWIO hands that capability on
// (as an ambient one). Then it is only ever the program found beside this
// one's executable, or the installed one; a privileged start takes it only
// from a file and a directory of root's that nobody else may write.
#pragma once

#include "FileDescriptor.h"
#include "OwnedPort.h"
#include "OwnerStart.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace owner {

// An owner started, before it said what it has.
struct LaunchedOwner {
    portio::FileDescriptor socket; // the program's end of the pair
    pid_t pid = -1;
    std::string path; // what was started
};

struct StartedOwner {
    OwnerStart start;                // the port, or why there is none
    std::unique_ptr<OwnedPort> port; // null when start.failure is set
};

class OwnerProcess {
public:
    // Throws portio::PortError (Unavailable) when the owner cannot be
    // started at all; a port the owner could not have comes back in
    // start.failure. `program` names this program in the owner's lines.
    static StartedOwner start(const std::string& program);
    // The same in two steps, so that the program can go on starting (its
    // toolkit) while the owner takes the port: launch forks and starts the
    // owner, throwing as start does; await waits for what it has.
    static LaunchedOwner launch(const std::string& program);
    static StartedOwner await(LaunchedOwner launched);

    // The owner's executable for a program at `self` (its own executable).
    // `privileged`: only a root-owned file in a directory nobody else may
    // write. Throws portio::PortError (Unavailable) when there is none.
    static std::string find(const std::string& self, bool privileged, const std::string& installed = installedPath());

    static constexpr const char* kName = "tenvaro-owner";
    // Where the package puts it.
    static std::string installedPath();
};

} // namespace owner
