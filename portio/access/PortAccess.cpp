// Fills the backend slot from the environment at the first port access.
#include "PortAccess.h"

#include "BackendSelector.h"
#include "NullPort.h"
#include "PrivilegeDrop.h"

#include <cstdio>
#include <utility>

namespace portio {

PortBackend& current()
{
    if (PortBackend* backend = installed())
        return *backend;
    Selection chosen;
    try {
        chosen = BackendSelector::fromEnvironment();
    } catch (const PortError& failure) {
        // Nothing may touch the port; the program's entry tells the user
        // and ends the process (see StartupOutcome).
        install(std::make_unique<NullPort>());
        setStartupOutcome({failure, {}});
        return *installed();
    }
    if (!chosen.portNote.empty())
        std::fprintf(stderr, "Tenvaro: %s\n", chosen.portNote.c_str());
    if (!chosen.remark.empty())
        std::fprintf(stderr, "Tenvaro: %s\n", chosen.remark.c_str());
    install(std::move(chosen.backend));
    setStartupOutcome({std::nullopt, std::move(chosen.notice)});
    // Borrowed root was given up in the selection, as soon as the port was
    // had. Root logged in directly keeps it; having needed it for direct
    // access, it is told so here.
    if (chosen.dropPrivileges) {
        if (const std::string problem = dropPrivileges(); !problem.empty())
            std::fprintf(stderr, "Tenvaro: %s\n", problem.c_str());
    }
    return *installed();
}

std::optional<int> refusedAtStart()
{
    const std::optional<PortError>& failure = startupOutcome().failure;
    if (!failure || !failure->toldOnStderr())
        return std::nullopt;
    std::fprintf(stderr, "Tenvaro: %s\n", failure->what());
    return failure->exitCode();
}

} // namespace portio
