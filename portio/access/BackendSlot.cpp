// Holds the one backend of the process and its start-up outcome.
#include "BackendSlot.h"

#include <atomic>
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
