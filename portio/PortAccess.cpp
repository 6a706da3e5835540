// Holds the one backend of the process and the fault handler.
#include "PortAccess.h"

#include "BackendSelector.h"
#include "PrivilegeDrop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace portio {
namespace {

// The backend a signal handler may write through: set whenever one is put in
// place, and cleared before it is destroyed, so a handler never reaches a
// backend (or a port lock) that is gone.
std::atomic<PortBackend*> emergencyTarget{nullptr};
static_assert(std::atomic<PortBackend*>::is_always_lock_free);

struct Slot {
    std::unique_ptr<PortBackend> backend;
    ~Slot() { emergencyTarget.store(nullptr); }
};

std::unique_ptr<PortBackend>& slot()
{
    // A function-local static, so that ports touched during static
    // initialisation of other units find it constructed.
    static Slot slot;
    return slot.backend;
}

struct StartupMessages {
    std::string notice;
    std::string failure;
};

StartupMessages& startupMessages()
{
    static StartupMessages messages;
    return messages;
}

FaultHandler& faultHandler()
{
    // Never destroyed: the port is restored during static destruction, after
    // a plain static here would already be gone.
    static FaultHandler* handler = new FaultHandler;
    return *handler;
}

void dropFaultHandler()
{
    faultHandler() = nullptr;
}

} // namespace

PortBackend& current()
{
    auto& backend = slot();
    if (!backend) {
        Selection chosen = BackendSelector::fromEnvironment();
        if (!chosen.backend) {
            std::fprintf(stderr, "Tenvaro: %s\n", chosen.error.c_str());
            std::exit(chosen.exitCode);
        }
        backend = std::move(chosen.backend);
        emergencyTarget.store(backend.get());
        startupMessages().notice = chosen.notice;
        startupMessages().failure = chosen.failure;
        // Every file is open and the port's registers granted: nothing
        // after this point, the whole GUI included, needs root.
        if (chosen.dropPrivileges) {
            if (const std::string problem = dropPrivileges(); !problem.empty())
                std::fprintf(stderr, "Tenvaro: %s\n", problem.c_str());
        }
    }
    return *backend;
}

std::string startupNotice()
{
    return startupMessages().notice;
}

std::string startupFailure()
{
    return startupMessages().failure;
}

void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    if (PortBackend* backend = emergencyTarget.load())
        backend->emergencyWrite(address, value);
}

std::unique_ptr<PortBackend> install(std::unique_ptr<PortBackend> backend)
{
    emergencyTarget.store(backend.get());
    return std::exchange(slot(), std::move(backend));
}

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
    // Never destroyed, like the handler: the restore may report after static
    // destruction has begun.
    static auto* reported = new std::set<std::string>;
    if (!reported->insert(message).second)
        return;
    const FaultHandler& handler = faultHandler();
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "Tenvaro: %s\n", message.c_str());
}

} // namespace portio
