// Opens the port from the environment.
#include "PortAccess.h"

#include "BackendSelector.h"
#include "PortMessages.h"
#include "PrivilegeDrop.h"
#include "ProgramName.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace portio {
namespace {

// Each line of `text` under the program's name; nothing for no text.
void say(const std::string& text)
{
    if (!text.empty())
        std::fputs(underName(programName(), text).c_str(), stderr);
}

} // namespace

OpenedPort openPort(const char* mode)
{
    Selection chosen;
    if (mode) {
        const std::string way = mode;
        chosen = BackendSelector::select(
            [&way](const char* name) {
                return std::string_view(name) == "TENVARO_PORTIO" ? way.c_str() : std::getenv(name);
            },
            {}, {privilegesToDrop, dropPrivileges});
    } else {
        chosen = BackendSelector::fromEnvironment();
    }
    say(chosen.portNote);
    say(chosen.remark);
    // Borrowed root was given up in the selection, as soon as the port was
    // had. Root logged in directly keeps it; having needed it for direct
    // access, it is told so here.
    if (chosen.dropPrivileges)
        say(dropPrivileges());
    return {std::move(chosen.backend), chosen.base, std::move(chosen.notice), chosen.untraced};
}

} // namespace portio
