// Fills the backend slot from the environment at the first port access.
#include "PortAccess.h"

#include "BackendSelector.h"
#include "NullPort.h"
#include "PortMessages.h"
#include "PrivilegeDrop.h"
#include "ProgramName.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace portio {

namespace {

// Each line of `text` under the program's name.
void say(const std::string& text) { std::fputs(underName(programName(), text).c_str(), stderr); }

} // namespace

namespace {

PortBackend& chosenBy(const std::function<Selection()>& select)
{
    if (PortBackend* backend = installed())
        return *backend;
    Selection chosen;
    try {
        chosen = select();
    } catch (const PortError& failure) {
        // Nothing may touch the port; the program's entry tells the user
        // and ends the process (see StartupOutcome).
        install(std::make_unique<NullPort>());
        setStartupOutcome({failure, {}});
        return *installed();
    }
    if (!chosen.portNote.empty())
        say(chosen.portNote);
    if (!chosen.remark.empty())
        say(chosen.remark);
    install(std::move(chosen.backend));
    setStartupOutcome({std::nullopt, std::move(chosen.notice)});
    // Borrowed root was given up in the selection, as soon as the port was
    // had. Root logged in directly keeps it; having needed it for direct
    // access, it is told so here.
    if (chosen.dropPrivileges) {
        if (const std::string problem = dropPrivileges(); !problem.empty())
            say(problem);
    }
    return *installed();
}

} // namespace

PortBackend& current() { return chosenBy(BackendSelector::fromEnvironment); }

PortBackend& currentThrough(const char* mode)
{
    const std::string way = mode;
    return chosenBy([&way] {
        return BackendSelector::select(
            [&way](const char* name) {
                return std::string_view(name) == "TENVARO_PORTIO" ? way.c_str() : std::getenv(name);
            },
            {}, {privilegesToDrop, dropPrivileges});
    });
}

std::optional<int> refusedAtStart()
{
    const std::optional<PortError>& failure = startupOutcome().failure;
    if (!failure || !failure->toldOnStderr())
        return std::nullopt;
    say(describe(*failure).text());
    return failure->exitCode();
}

} // namespace portio
