// Reads the port-I/O variables and builds the backend they ask for.
#include "BackendSelector.h"

#include "DirectPort.h"
#include "FileDescriptor.h"
#include "LockHolder.h"
#include "LockedPort.h"
#include "ParportDirectory.h"
#include "PciParallelCards.h"
#include "PortChoice.h"
#include "PortLock.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PpdevPort.h"
#include "PrintableText.h"
#include "PrivilegeDrop.h"
#include "RegularFile.h"
#include "SimulatedPlug.h"
#include "SimulatedPort.h"
#include "TracingPort.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <vector>

namespace portio {
namespace {

std::atomic<bool> fallbackAllowed{true};

using Kind = PortError::Kind;
using Problem = PortError::Problem;

// Root was borrowed and could not be given up: no window opens with it, and
// the port at `base` was not written.
[[noreturn]] void privilegesKept(const std::string& problem, std::uint32_t base)
{
    PortFacts facts;
    facts.detail = problem;
    facts.base = base;
    throw PortError(Kind::PrivilegesKept, Problem::PrivilegesKept, facts);
}

Selection locked(std::unique_ptr<PortLock> lock, std::unique_ptr<PortBackend> backend)
{
    Selection result;
    result.backend = std::make_unique<LockedPort>(std::move(lock), std::move(backend));
    return result;
}

Selection lockedDirect(std::unique_ptr<PortLock> lock, std::unique_ptr<PortBackend> backend)
{
    Selection result = locked(std::move(lock), std::move(backend));
    result.dropPrivileges = true;
    return result;
}

std::string valueOf(const BackendSelector::Getenv& getenv, const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

bool knownMode(const std::string& mode)
{
    return mode == "auto" || mode == "ppdev" || mode == "direct" || mode == "sim";
}

// What one selection works with: where the kernel's lists are, which port,
// the simulated port's file as named, and the privileges to give up.
struct Request {
    const SystemPaths& paths;
    const Privileges& privileges;
    bool dropping; // root (or a capability) is to be given up
    ParportDirectory directory;
    ChosenPort port;
    std::string simPath; // empty for the default file
    std::string simPlug; // the simulated port's loopback plug; empty for none
};

// Gives borrowed root up, once (nothing when done or when there was none);
// throws PrivilegesKept when it cannot.
void giveUp(const Request& request)
{
    if (!request.dropping)
        return;
    if (const std::string problem = request.privileges.drop(); !problem.empty())
        privilegesKept(problem, request.port.base());
}

std::unique_ptr<PortBackend> viaPpdev(const Request& request)
{
    return std::make_unique<PpdevPort>(request.directory, request.port);
}

// Who else the kernel has registered on the port, in words; empty when
// nobody is, or when the parport driver does not list the port at all.
std::vector<std::string> holdersOfPort(const Request& request)
{
    const std::optional<std::string> port = request.directory.portAt(request.port.base());
    return port ? request.directory.holders(*port) : std::vector<std::string>{};
}

// A port someone holds through ppdev (or a driver) is theirs, whoever asks
// here: root's direct writes would go under their session.
std::unique_ptr<PortBackend> viaDirect(const Request& request)
{
    if (std::vector<std::string> holders = holdersOfPort(request); !holders.empty()) {
        PortFacts facts;
        facts.base = request.port.base();
        facts.holders = std::move(holders);
        throw PortError(Kind::Held, Problem::DirectHeld, facts);
    }
    DirectPort::check(request.port.base(), "/proc/ioports", request.paths.parportProc);
    return std::make_unique<DirectPort>(request.port.base());
}

// The simulated port, as the user: its file (the one named, else the
// default one in this user's private directory), locked. `path` is set to
// the file's path.
Selection simulated(const Request& request, std::string& path)
{
    const std::optional<SimulatedPlug> plug = SimulatedPlug::parse(request.simPlug);
    giveUp(request);
    try {
        path = request.simPath.empty() ? SimulatedPort::defaultPath(request.port) : request.simPath;
    } catch (const PortError& e) {
        throw e.through(Setting::SimulatedLocation, Kind::BadConfiguration);
    }
    // Anyone can guess the default file's name: it is never a link.
    const Links links = request.simPath.empty() ? Links::Refuse : Links::Follow;
    std::unique_ptr<PortLock> lock;
    try {
        lock = std::make_unique<PortLock>(path + ".lock");
    } catch (const PortError& e) {
        if (e.kind() == Kind::InUse) {
            PortFacts facts;
            facts.path = path;
            facts.holderPid = e.holder();
            facts.holderName = processName(e.holder(), request.paths.processes);
            throw PortError(Kind::InUse, Problem::InUse, facts);
        }
        throw e.through(Setting::SimulatedLocation, Kind::BadConfiguration);
    }
    try {
        return locked(std::move(lock), std::make_unique<SimulatedPort>(path, request.port.base(), links, plug));
    } catch (const PortError& e) {
        throw e.through(Setting::SimulatedFile, Kind::BadConfiguration);
    }
}

// When the kernel does not list the chosen port: the ports it lists
// instead, and the USB printer adapters the machine has (which cannot stand
// in); none when the port is listed.
struct Instead {
    std::vector<ListedPort> ports;
    std::vector<UnlistedCard> unlistedCards;
    std::vector<std::string> usbPrinters;
};

Instead otherPorts(const Request& request)
{
    const ParportDirectory& directory = request.directory;
    if (directory.portAt(request.port.base()))
        return {};
    Instead instead;
    for (const ParportDirectory::Port& port : directory.listing())
        instead.ports.push_back({printable(directory.devicePath(port.name)), port.base, directory.holders(port.name)});
    const std::vector<std::uint32_t> listed = directory.bases();
    for (const PciParallelCards::Card& card : PciParallelCards(request.paths.pciDevices).cards()) {
        if (std::find(listed.begin(), listed.end(), card.ioBase) == listed.end())
            instead.unlistedCards.push_back({card.slot, card.ioBase});
    }
    instead.usbPrinters = directory.usbPrinters();
    return instead;
}

// The backend is made before the lock is handed on, so that the lock stays
// here for the next way when this one fails. Direct access only under the
// shared lock: nothing else keeps another user's direct access off the port.
Selection automatic(std::unique_ptr<PortLock> lock, const Request& request)
{
    std::string ppdev;
    std::shared_ptr<const PortError> ppdevFailure;
    bool held = false;
    try {
        std::unique_ptr<PortBackend> backend = viaPpdev(request);
        return locked(std::move(lock), std::move(backend));
    } catch (const PortError& e) {
        ppdev = describe(e).problem;
        ppdevFailure = std::make_shared<const PortError>(e);
        held = e.kind() == Kind::Held;
    }
    // Only a port nobody else is registered on is taken directly (ppdev may
    // have failed for another reason, e.g. its module is not loaded, while
    // the printer driver sits on the port).
    const std::vector<std::string> holders = holdersOfPort(request);
    std::string direct;
    if (held || !holders.empty()) {
        direct = directNotTriedMessage(holders);
    } else if (!lock->shared()) {
        direct = directWithoutSharedLockMessage(lock->noSharedReason());
    } else {
        try {
            std::unique_ptr<PortBackend> backend = viaDirect(request);
            return lockedDirect(std::move(lock), std::move(backend));
        } catch (const PortError& e) {
            direct = describe(e).problem;
        }
    }

    lock.reset(); // the real port is not ours after all; the simulated one has its own lock
    if (!fallbackAllowed.load()) {
        PortFacts facts;
        facts.base = request.port.base();
        facts.cause = ppdevFailure;
        throw PortError(Kind::Unavailable, Problem::NoRealPort, facts);
    }
    std::string simPath;
    Selection fallback = simulated(request, simPath);
    const Instead instead = otherPorts(request);
    fallback.notice = fallbackNotice(request.port.base(), simPath, ppdev, direct, instead.ports, instead.unlistedCards,
                                     instead.usbPrinters);
    return fallback;
}

Selection realPort(const std::string& mode, const Request& request)
{
    const std::string shared =
        request.paths.lockDirectory.empty() ? PortLock::kSharedDirectory : request.paths.lockDirectory;
    std::unique_ptr<PortLock> lock;
    try {
        // One lock per port, by its base, however the port was named.
        // Under ppdev the kernel's exclusive claim keeps others off the port
        // even under a private lock; direct access has nothing but the lock.
        const auto fallback = mode == "direct" ? PortLock::Fallback::None : PortLock::Fallback::Private;
        lock = PortLock::forRealPort("tenvaro-" + request.port.fileTag(), shared, request.paths.privateLockDirectory,
                                     fallback);
    } catch (const PortError& e) {
        PortFacts facts;
        facts.base = request.port.base();
        facts.holderPid = e.holder();
        if (e.kind() == Kind::InUse) {
            facts.holderName = processName(e.holder(), request.paths.processes);
            throw PortError(Kind::InUse, Problem::InUse, facts);
        }
        facts.cause = std::make_shared<const PortError>(e);
        throw PortError(Kind::Unavailable, Problem::NoLock, facts);
    }
    const std::string remark =
        lock->shared() ? "" : privateLockMessage(request.port.base(), lock->path(), lock->noSharedReason());
    if (mode == "auto") {
        Selection chosen = automatic(std::move(lock), request);
        if (!chosen.notice.empty())
            return chosen; // the simulated port, with its own lock
        chosen.remark = remark;
        return chosen;
    }
    try {
        if (mode == "direct")
            return lockedDirect(std::move(lock), viaDirect(request));
        Selection chosen = locked(std::move(lock), viaPpdev(request));
        chosen.remark = remark;
        return chosen;
    } catch (const PortError& e) {
        Instead instead = otherPorts(request);
        throw e.through(Setting::Backend, e.kind(), mode, std::move(instead.ports), std::move(instead.usbPrinters),
                        std::move(instead.unlistedCards));
    }
}

// The backend asked for; when the port cannot be had, root is given up
// all the same before the user is told (the message box is the user's).
Selection chosenBackend(const std::string& mode, const Request& request)
{
    std::string simPath;
    try {
        Selection chosen = mode == "sim" ? simulated(request, simPath) : realPort(mode, request);
        giveUp(request);
        return chosen;
    } catch (const PortError& e) {
        if (!e.toldOnStderr())
            giveUp(request);
        throw;
    }
}

} // namespace

void BackendSelector::allowFallback(bool allowed) { fallbackAllowed.store(allowed); }

Selection BackendSelector::fromEnvironment()
{
    return select([](const char* name) { return std::getenv(name); }, {}, {privilegesToDrop, dropPrivileges});
}

Selection BackendSelector::select(const Getenv& getenv, const SystemPaths& paths, const Privileges& privileges)
{
    std::string mode = valueOf(getenv, "TENVARO_PORTIO");
    if (mode.empty())
        mode = kDefaultMode;
    if (!knownMode(mode)) {
        PortFacts facts;
        facts.variable = "TENVARO_PORTIO";
        facts.value = mode;
        facts.detail = kModes;
        throw PortError(Kind::BadConfiguration, Problem::UnknownBackend, facts);
    }

    Request request{paths,
                    privileges,
                    privileges.pending(),
                    ParportDirectory(paths.parportProc, paths.devices, paths.processes),
                    ChosenPort(),
                    valueOf(getenv, "TENVARO_PORTIO_SIM"),
                    valueOf(getenv, SimulatedPlug::kVariable)};
    // Under direct access the hardware may have a port at 0x378 that the
    // kernel's driver never probed (loaded for a card's base only).
    PortChoice::Probe probe;
    if (mode == "direct")
        probe = [](std::uint32_t base) {
            try {
                DirectPort::check(base);
                return true;
            } catch (const PortError&) {
                return false;
            }
        };
    PortChoice::Choice choice = PortChoice::choose(getenv(PortChoice::kVariable), request.directory, probe);
    request.port = choice.port;

    // Opened before any backend touches the port, so that a bad path costs
    // nothing but the message; kept for the trace itself. With root to give
    // up, only once it is given up: the file is the user's to name, so it is
    // opened as the user.
    const std::string tracePath = valueOf(getenv, "TENVARO_PORTIO_TRACE");
    FileDescriptor trace;
    const auto openTrace = [&] {
        try {
            trace = TracingPort::openTrace(tracePath);
        } catch (const PortError& e) {
            throw e.through(Setting::Trace, Kind::BadConfiguration);
        }
    };
    if (!tracePath.empty() && !request.dropping)
        openTrace();

    Selection chosen = chosenBackend(mode, request);
    chosen.portNote = std::move(choice.note);
    if (!tracePath.empty() && !trace)
        openTrace();
    chosen.base = request.port.base();
    chosen.device = request.port.device();
    chosen.untraced = chosen.backend.get();
    if (trace)
        chosen.backend = std::make_unique<TracingPort>(std::move(chosen.backend), std::move(trace), tracePath);
    return chosen;
}

} // namespace portio
