// Starting the port's owner for the window, and what it left to tell.
#include "WindowPort.h"

#include "OwnedPort.h"
#include "OwnerProcess.h"
#include "ParPort.h"
#include "PortMessages.h"
#include "PrivilegeDrop.h"
#include "ProgramName.h"

#include <cstdio>
#include <utility>

namespace {

// Each line of `text` under the program's name; nothing for no text.
void say(const std::string& text)
{
    if (!text.empty())
        std::fputs(portio::underName(portio::programName(), text).c_str(), stderr);
}

portio::PortError privilegesKept(const std::string& why)
{
    portio::PortFacts facts;
    facts.detail = why;
    return {portio::PortError::Kind::PrivilegesKept, portio::PortError::Problem::PrivilegesKept, facts};
}

} // namespace

WindowPort::WindowPort(ParPort& controller)
{
    owner::StartedOwner owned;
    try {
        owned = owner::OwnerProcess::start(portio::programName());
    } catch (const portio::PortError& failure) {
        failure_ = failure;
    }
    // This process never held the port: borrowed root goes now, before the
    // toolkit reads the user's environment and loads what it names.
    if (portio::privilegesToDrop()) {
        if (const std::string why = portio::dropPrivileges(); !why.empty()) {
            failure_ = privilegesKept(why);
            return;
        }
    }
    if (failure_)
        return;
    if (owned.start.failure) {
        failure_ = owned.start.failure;
        return;
    }
    say(owned.start.portNote);
    say(owned.start.remark);
    say(owned.start.keptPrivileges);
    notice_ = owned.start.notice;
    binding_ = std::make_unique<portio::PortBinding>(std::move(owned.port));
    controller.SetRestoredNotice(owner::OwnedPort::done);
    controller.Open(owned.start.base, ParPort::Start::AllLow);
}

WindowPort::~WindowPort() = default;

std::optional<int> WindowPort::refusedAtStart() const
{
    if (!failure_ || !failure_->toldOnStderr())
        return std::nullopt;
    say(portio::describe(*failure_).text());
    return failure_->exitCode();
}
