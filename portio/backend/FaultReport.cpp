// The fault handler, and the faults already told.
#include "FaultReport.h"

#include "PortMessages.h"
#include "ProgramName.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace portio {
namespace {

FaultHandler& faultHandler()
{
    // Never destroyed: the port is restored during static destruction, after
    // a plain static here would already be gone.
    static FaultHandler* handler = new FaultHandler;
    return *handler;
}

void dropFaultHandler() { faultHandler() = nullptr; }

std::set<std::string>& reported()
{
    // Never destroyed, like the handler: the restore may report after static
    // destruction has begun.
    static auto* faults = new std::set<std::string>;
    return *faults;
}

} // namespace

void setFaultHandler(FaultHandler handler)
{
    // A handler usually reaches into the toolkit, which may end the process
    // with exit() from deep inside (its display gone) before the handler is
    // taken back. Registered now, after the port's controller was built,
    // this runs before the controller's destructor, so faults while
    // restoring go to stderr instead of into a toolkit that is shutting down.
    static const bool dropAtExit = std::atexit(dropFaultHandler) == 0;
    (void)dropAtExit;
    faultHandler() = std::move(handler);
}

void reportFault(const std::string& message)
{
    if (!reported().insert(message).second)
        return;
    const FaultHandler& handler = faultHandler();
    if (handler)
        handler(message);
    else
        std::fputs(underName(programName(), message).c_str(), stderr);
}

void endFault(const std::string& message) { reported().erase(message); }

} // namespace portio
