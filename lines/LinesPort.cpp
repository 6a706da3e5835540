// Taking the port, guarding it and letting it go.
#include "LinesPort.h"

#include "BackendSelector.h"
#include "PortAccess.h"
#include "PortGuard.h"

#include <atomic>

namespace {

// The controller the guard restores through: the guard is a copy of this
// process, so the same object at the same address, recorded alike.
std::atomic<ParPort*> guarded{nullptr};

void restoreFromGuard() noexcept
{
    if (ParPort* controller = guarded.load())
        controller->RestoreFromSignal();
}

} // namespace

LinesPort::LinesPort(Use use, std::string& notice, const char* through)
{
    // A script is never driven on a pretend port: only TENVARO_PORTIO=sim
    // asks for the simulated one.
    portio::BackendSelector::allowFallback(false);
    if (through)
        portio::currentThrough(through);
    else
        portio::current();
    const portio::StartupOutcome& outcome = portio::startupOutcome();
    if (outcome.failure) {
        const portio::PortError failure = *outcome.failure;
        portio::install(nullptr); // the stand-in goes: another way may be tried next
        throw failure;
    }
    notice = outcome.notice;
    if (use != Use::Drive) {
        controller_.emplace(ParPort::Start::ReadOnly);
        return;
    }
    controller_.emplace(ParPort::Start::AsFound);
    controller_->SetRestoredNotice(PortGuard::restored);
    guarded.store(&*controller_);
    PortGuard::start(restoreFromGuard, controller_->EndFault());
}

LinesPort::~LinesPort()
{
    controller_.reset();
    guarded.store(nullptr);
    portio::install(nullptr);
}
