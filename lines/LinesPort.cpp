// Taking the port, guarding it and letting it go.
#include "LinesPort.h"

#include "BackendSelector.h"
#include "HeldPort.h"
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

ParPort::Start startFor(LinesPort::Use use)
{
    return use == LinesPort::Use::Drive ? ParPort::Start::AsFound : ParPort::Start::ReadOnly;
}

} // namespace

LinesPort::LinesPort(Use use, std::string& notice, const char* through)
{
    // A script is never driven on a pretend port: only TENVARO_PORTIO=sim
    // asks for the simulated one.
    portio::BackendSelector::allowFallback(false);
    portio::OpenedPort opened;
    try {
        opened = portio::openPort(through);
    } catch (const portio::PortError& refused) {
        if (use != Use::Read || !readThroughHolder(refused))
            throw;
        return;
    }
    notice = std::move(opened.notice);
    binding_.emplace(std::move(opened.backend));
    controller_.emplace(startFor(use), opened.base);
    if (use == Use::Drive) {
        controller_->SetRestoredNotice(PortGuard::restored);
        guarded.store(&*controller_);
        PortGuard::start(restoreFromGuard, controller_->EndFault());
    }
    // Others of this user's may look at the port while it is held. After
    // the guard: it is forked while this process is one thread.
    readers_.emplace(opened.untraced ? *opened.untraced : *portio::current(), opened.base);
}

LinesPort::~LinesPort()
{
    readers_.reset();
    controller_.reset();
    guarded.store(nullptr);
}

bool LinesPort::readThroughHolder(const portio::PortError& refused)
{
    if (refused.kind() != portio::PortError::Kind::InUse)
        return false;
    std::optional<owner::HeldPortReader> reader;
    if (refused.holder() > 0)
        reader = owner::HeldPortReader::connect(pid_t(refused.holder()));
    else if (refused.facts().base)
        reader = owner::HeldPortReader::forPort(*refused.facts().base);
    if (!reader)
        return false;
    const std::uint32_t base = reader->base();
    binding_.emplace(std::make_unique<owner::HeldPort>(std::move(*reader), base));
    controller_.emplace(ParPort::Start::ReadOnly, base);
    return true;
}
