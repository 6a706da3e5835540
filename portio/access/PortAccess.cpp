// Fills the backend slot from the environment at the first port access.
#include "PortAccess.h"

#include "BackendSelector.h"
#include "PrivilegeDrop.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace portio {

PortBackend& current()
{
    if (PortBackend* backend = installed())
        return *backend;
    Selection chosen = BackendSelector::fromEnvironment();
    if (!chosen.backend) {
        std::fprintf(stderr, "Tenvaro: %s\n", chosen.badConfiguration.c_str());
        std::exit(chosen.exitCode);
    }
    install(std::move(chosen.backend));
    setStartupOutcome(std::move(chosen.notice), std::move(chosen.portUnavailable));
    // Borrowed root was given up in the selection, as soon as the port was
    // had. Root logged in directly keeps it; having needed it for direct
    // access, it is told so here.
    if (chosen.dropPrivileges) {
        if (const std::string problem = dropPrivileges(); !problem.empty())
            std::fprintf(stderr, "Tenvaro: %s\n", problem.c_str());
    }
    return *installed();
}

} // namespace portio
