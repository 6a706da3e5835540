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

#include "OwnedPort.h"
#include "OwnerStart.h"

#include <memory>
#include <string>

namespace owner {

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

    // The owner's executable for a program at `self` (its own executable).
    // `privileged`: only a root-owned file in a directory nobody else may
    // write. Throws portio::PortError (Unavailable) when there is none.
    static std::string find(const std::string& self, bool privileged, const std::string& installed = installedPath());

    static constexpr const char* kName = "tenvaro-owner";
    // Where the package puts it.
    static std::string installedPath();
};

} // namespace owner
