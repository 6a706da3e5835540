// Holds the one backend of the process.
#include "BackendSlot.h"

#include <atomic>
#include <utility>

namespace portio {
namespace {

// The backend a signal handler may write through: set whenever one is put in
// place, and changed before the one it named is destroyed, so a handler
// never reaches a backend (or a port lock) that is gone.
std::atomic<PortBackend*> emergencyTarget{nullptr};
static_assert(std::atomic<PortBackend*>::is_always_lock_free);

std::unique_ptr<PortBackend>& slot()
{
    // Never destroyed: a controller that is itself a static restores the
    // port during static destruction (an exit() from inside a library), and
    // must still reach the port bound then.
    static auto* backend = new std::unique_ptr<PortBackend>;
    return *backend;
}

} // namespace

PortBackend* installed() { return slot().get(); }

std::unique_ptr<PortBackend> install(std::unique_ptr<PortBackend> backend)
{
    emergencyTarget.store(backend.get());
    return std::exchange(slot(), std::move(backend));
}

void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    if (PortBackend* backend = emergencyTarget.load())
        backend->emergencyWrite(address, value);
}

} // namespace portio
