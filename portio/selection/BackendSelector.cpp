// Reads the port-I/O variables and builds the backend they ask for.
#include "BackendSelector.h"

#include "DirectPort.h"
#include "FileDescriptor.h"
#include "LockHolder.h"
#include "LockedPort.h"
#include "ParportClaim.h"
#include "ParportDirectory.h"
#include "PciParallelCards.h"
#include "PortChoice.h"
#include "PortLayout.h"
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
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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

Selection direct(std::unique_ptr<PortBackend> backend)
{
    Selection result;
    result.backend = std::move(backend);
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

// Another Tenvaro holds the port's lock (`e`, InUse): the port and the
// holder named.
[[noreturn]] void portInUse(const PortError& e, const Request& request)
{
    PortFacts facts;
    facts.base = request.port.base();
    facts.holderPid = programHolding(e.holder(), request.paths.processes);
    facts.holderName = processName(facts.holderPid, request.paths.processes);
    throw PortError(Kind::InUse, Problem::InUse, facts);
}

// The port's device, opened, locked and claimed (see ParportClaim).
std::unique_ptr<PortBackend> viaPpdev(const Request& request)
{
    try {
        return std::make_unique<PpdevPort>(request.directory, request.port);
    } catch (const PortError& e) {
        if (e.kind() == Kind::InUse)
            portInUse(e, request);
        throw;
    }
}

// Who else the kernel has registered on the port, in words; empty when
// nobody is, or when the parport driver does not list the port at all.
std::vector<std::string> holdersOfPort(const Request& request)
{
    const std::optional<std::string> port = request.directory.portAt(request.port.base());
    return port ? request.directory.holders(*port) : std::vector<std::string>{};
}

// Direct access. Where the port has a device, it is claimed through it as
// ppdev does (exclusively, or beside an idle printer driver), and locked
// there; a port someone holds through ppdev (or a driver) is theirs,
// whoever asks here: root's direct writes would go under their session.
// Where it has none, only root reaches the port, and root's own lock file
// decides: any other process is refused before anything is made.
Selection viaDirect(const Request& request)
{
    const std::uint32_t base = request.port.base();
    const std::string& parportProc = request.paths.parportProc;
    const std::optional<std::string> port = request.directory.portAt(base);
    if (port && ParportClaim::present(request.directory.devicePath(*port))) {
        // What needs no claim is refused first (no privilege, a range not
        // the port's); the registers are read only once the port is ours.
        DirectPort::check(base, "/proc/ioports", parportProc, DirectPort::Reads::No);
        std::unique_ptr<ParportClaim> claim;
        try {
            claim = std::make_unique<ParportClaim>(request.directory, *port, base);
        } catch (const PortError& e) {
            if (e.kind() == Kind::InUse)
                portInUse(e, request);
            throw;
        }
        DirectPort::check(base, "/proc/ioports", parportProc);
        return direct(std::make_unique<DirectPort>(base, std::move(claim)));
    }
    if (std::vector<std::string> holders = holdersOfPort(request); !holders.empty()) {
        PortFacts facts;
        facts.base = base;
        facts.holders = std::move(holders);
        throw PortError(Kind::Held, Problem::DirectHeld, facts);
    }
    const std::string directory =
        request.paths.lockDirectory.empty() ? PortLock::kRootDirectory : request.paths.lockDirectory;
    const std::string name = "tenvaro-" + request.port.fileTag();
    DirectPort::check(base, "/proc/ioports", parportProc, DirectPort::Reads::No);
    if (::geteuid() != 0)
        PortLock::forDirectAccess(name, directory); // refuses, making nothing
    DirectPort::check(base, "/proc/ioports", parportProc);
    std::unique_ptr<PortLock> lock;
    try {
        lock = PortLock::forDirectAccess(name, directory);
    } catch (const PortError& e) {
        if (e.kind() == Kind::InUse)
            portInUse(e, request);
        throw; // says what failed and the fix itself
    }
    Selection chosen = locked(std::move(lock), std::make_unique<DirectPort>(base));
    chosen.dropPrivileges = true;
    return chosen;
}

// A file already at the simulated port's `path` that the port would refuse
// (not a regular file of this user's, or longer than a port's registers) is
// refused before its lock is made beside it.
void refuseUnfitFile(const std::string& path, Links links)
{
    try {
        const FileDescriptor found = findRegularFile(path, SimulatedPort::kWhat, links, false);
        struct stat status = {};
        if (::fstat(found.get(), &status) == 0 && status.st_size > off_t(PortLayout::kRegisterCount)) {
            PortFacts facts;
            facts.what = SimulatedPort::kWhat;
            facts.path = path;
            throw PortError(Kind::BadConfiguration, Problem::Oversized, facts);
        }
    } catch (const PortError& e) {
        if (e.problem() == Problem::SystemCall && e.code().value() == ENOENT)
            return; // made when the port is
        throw;
    }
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
    try {
        refuseUnfitFile(path, links);
    } catch (const PortError& e) {
        throw e.through(Setting::SimulatedFile, Kind::BadConfiguration);
    }
    std::unique_ptr<PortLock> lock;
    try {
        lock = std::make_unique<PortLock>(path + ".lock");
    } catch (const PortError& e) {
        if (e.kind() == Kind::InUse) {
            PortFacts facts;
            facts.path = path;
            facts.holderPid = programHolding(e.holder(), request.paths.processes);
            facts.holderName = processName(facts.holderPid, request.paths.processes);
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

// ppdev first, then direct access; another Tenvaro on the port is refused
// at once (InUse), never met with the simulated port.
Selection automatic(const Request& request)
{
    std::string ppdev;
    std::shared_ptr<const PortError> ppdevFailure;
    bool held = false;
    try {
        Selection chosen;
        chosen.backend = viaPpdev(request);
        return chosen;
    } catch (const PortError& e) {
        if (e.kind() == Kind::InUse)
            throw;
        ppdev = describe(e).problem;
        ppdevFailure = std::make_shared<const PortError>(e);
        held = e.kind() == Kind::Held;
    }
    // Only a port nobody else is registered on is taken directly (ppdev may
    // have failed for another reason, e.g. its module is not loaded, while
    // the printer driver sits on the port).
    const std::vector<std::string> holders = holdersOfPort(request);
    std::string directly;
    if (held || !holders.empty()) {
        directly = directNotTriedMessage(holders);
    } else {
        try {
            return viaDirect(request);
        } catch (const PortError& e) {
            if (e.kind() == Kind::InUse)
                throw;
            directly = describe(e).problem;
        }
    }

    if (!fallbackAllowed.load()) {
        PortFacts facts;
        facts.base = request.port.base();
        facts.cause = ppdevFailure;
        throw PortError(Kind::Unavailable, Problem::NoRealPort, facts);
    }
    std::string simPath;
    Selection fallback = simulated(request, simPath);
    const Instead instead = otherPorts(request);
    fallback.notice = fallbackNotice(request.port.base(), simPath, ppdev, directly, instead.ports,
                                     instead.unlistedCards, instead.usbPrinters);
    return fallback;
}

// One lock per port, however the port was named: on its device, or, where
// it has none, root's file named after its base.
Selection realPort(const std::string& mode, const Request& request)
{
    if (mode == "auto")
        return automatic(request);
    try {
        if (mode == "direct")
            return viaDirect(request);
        Selection chosen;
        chosen.backend = viaPpdev(request);
        return chosen;
    } catch (const PortError& e) {
        if (e.kind() == Kind::InUse)
            throw;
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
