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
    // Every file is open and the port's registers granted: nothing after
    // this point, the whole GUI included, needs root.
    if (chosen.dropPrivileges) {
        if (const std::string problem = dropPrivileges(); !problem.empty())
            std::fprintf(stderr, "Tenvaro: %s\n", problem.c_str());
    }
    return *installed();
}

} // namespace portio
