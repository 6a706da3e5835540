// Starting the port's owner for the window, and what it left to tell.
#include "WindowPort.h"

#include "OwnedPort.h"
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
        std::fprintf(stderr, "%s", portio::underName(portio::programName(), text).c_str());
}

portio::PortError privilegesKept(const std::string& why)
{
    portio::PortFacts facts;
    facts.detail = why;
    return {portio::PortError::Kind::PrivilegesKept, portio::PortError::Problem::PrivilegesKept, facts};
}

} // namespace

WindowPort::WindowPort()
{
    try {
        launched_ = owner::OwnerProcess::launch(portio::programName());
    } catch (const portio::PortError& failure) {
        failure_ = failure;
    }
    // This process never held the port: borrowed root goes now, before the
    // toolkit reads the user's environment and loads what it names.
    if (portio::privilegesToDrop()) {
        if (const std::string why = portio::dropPrivileges(); !why.empty())
            failure_ = privilegesKept(why);
    }
}

WindowPort::~WindowPort() = default;

void WindowPort::settle()
{
    if (!launched_)
        return;
    owner::LaunchedOwner launched = std::move(*launched_);
    launched_.reset();
    owner::StartedOwner owned;
    try {
        owned = owner::OwnerProcess::await(std::move(launched));
    } catch (const portio::PortError& failure) {
        if (!failure_)
            failure_ = failure;
        return;
    }
    if (failure_)
        return; // privileges kept: the owner's port goes with it
    if (owned.start.failure) {
        failure_ = owned.start.failure;
        return;
    }
    say(owned.start.portNote);
    say(owned.start.remark);
    say(owned.start.keptPrivileges);
    notice_ = owned.start.notice;
    base_ = owned.start.base;
    port_ = std::move(owned.port);
}

void WindowPort::open(ParPort& controller)
{
    settle();
    if (!port_)
        return;
    binding_ = std::make_unique<portio::PortBinding>(std::move(port_));
    controller.SetRestoredNotice(owner::OwnedPort::done);
    controller.Open(base_, ParPort::Start::AllLow);
}

std::optional<int> WindowPort::refusedAtStart()
{
    settle();
    if (!failure_ || !failure_->toldOnStderr())
        return std::nullopt;
    say(portio::describe(*failure_).text());
    return failure_->exitCode();
}
