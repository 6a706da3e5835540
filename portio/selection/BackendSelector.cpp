// Reads the port-I/O variables and builds the backend they ask for.
#include "BackendSelector.h"

#include "DirectPort.h"
#include "FileDescriptor.h"
#include "LockedPort.h"
#include "NullPort.h"
#include "ParportDirectory.h"
#include "PortChoice.h"
#include "PortLock.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PpdevPort.h"
#include "PrivilegeDrop.h"
#include "RegularFile.h"
#include "RemappedPort.h"
#include "SimulatedPort.h"
#include "TracingPort.h"
#include "PrintableText.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace portio {
namespace {

Selection badConfiguration(std::string message)
{
    Selection result;
    result.badConfiguration = std::move(message);
    result.exitCode = BackendSelector::kBadConfiguration;
    return result;
}

// Root was borrowed and could not be given up: no window opens with it.
Selection privilegesKept(const std::string& problem)
{
    Selection result;
    result.badConfiguration = problem + ", so it ends here instead of opening its window with them; nothing was "
                              "written to the port";
    result.exitCode = BackendSelector::kPrivilegesKept;
    return result;
}

Selection standIn(std::string whyUnavailable)
{
    Selection result;
    result.backend = std::make_unique<NullPort>();
    result.portUnavailable = std::move(whyUnavailable);
    return result;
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

std::string traceFileError(const std::string& problem)
{
    return "TENVARO_PORTIO_TRACE: " + problem + "; give a regular file in a writable directory, or leave it unset";
}

struct Attempt {
    std::unique_ptr<PortBackend> backend;
    std::string reason; // why not, when there is no backend
    bool held = false;  // someone else is registered on the port
};

// What one selection works with: where the kernel's lists are, which port,
// the simulated port's file as named, and the privileges to give up.
struct Request {
    const SystemPaths& paths;
    const Privileges& privileges;
    bool dropping; // root (or a capability) is to be given up
    ParportDirectory directory;
    PortChoice port;
    std::string simPath; // empty for the default file
};

// Gives borrowed root up, once; empty when done or when there was none.
std::string giveUp(const Request& request)
{
    return request.dropping ? request.privileges.drop() : "";
}

Attempt viaPpdev(const Request& request)
{
    try {
        return {std::make_unique<PpdevPort>(request.directory, request.port.base), "", false};
    } catch (const PpdevPort::Unavailable& e) {
        return {nullptr, e.what(), e.held};
    }
}

// Who else the kernel has registered on the port, in words; empty when
// nobody is, or when the parport driver does not list the port at all.
std::vector<std::string> holdersOfPort(const Request& request)
{
    const std::optional<std::string> port = request.directory.portAt(request.port.base);
    return port ? request.directory.holders(*port) : std::vector<std::string>{};
}

Attempt viaDirect(std::uint32_t base)
{
    std::string reason = DirectPort::unavailableReason(base);
    if (!reason.empty())
        return {nullptr, std::move(reason), false};
    return {std::make_unique<DirectPort>(base), "", false};
}

// The simulated port, as the user: its file (the one named, else the
// default one in this user's private directory), locked. `path` is set to
// the file's path.
Selection simulated(const Request& request, std::string& path)
{
    if (const std::string problem = giveUp(request); !problem.empty())
        return privilegesKept(problem);
    try {
        path = request.simPath.empty() ? SimulatedPort::defaultPath(request.port.base) : request.simPath;
    } catch (const std::runtime_error& e) {
        return badConfiguration(std::string(e.what()) + "; set TENVARO_PORTIO_SIM to a writable file path");
    }
    // Anyone can guess the default file's name: it is never a link.
    const Links links = request.simPath.empty() ? Links::Refuse : Links::Follow;
    std::unique_ptr<PortLock> lock;
    try {
        lock = std::make_unique<PortLock>(path + ".lock");
    } catch (const PortLock::InUse& e) {
        return standIn(inUseMessage("the simulated port " + printable(path), e.pid));
    } catch (const std::runtime_error& e) {
        return badConfiguration(std::string(e.what()) + "; set TENVARO_PORTIO_SIM to a writable file path");
    }
    try {
        return locked(std::move(lock), std::make_unique<SimulatedPort>(path, request.port.base, links));
    } catch (const std::runtime_error& e) {
        return badConfiguration(std::string(e.what()) + "; set TENVARO_PORTIO_SIM to a regular file in a writable directory");
    }
}

// When the kernel does not list the chosen port: the ports it lists
// instead, and how to pick one; the USB printer adapters the machine has,
// and why they cannot stand in. Each its own sentence; none when the port
// is listed.
std::vector<std::string> otherPorts(const Request& request)
{
    const ParportDirectory& directory = request.directory;
    if (directory.portAt(request.port.base))
        return {};
    std::vector<ListedPort> ports;
    for (const ParportDirectory::Port& port : directory.listing())
        ports.push_back({printable(directory.devicePath(port.name)), port.base, directory.holders(port.name)});
    std::vector<std::string> sentences;
    for (std::string sentence : {otherPortsMessage(ports), usbPrinterMessage(directory.usbPrinters())}) {
        if (!sentence.empty())
            sentences.push_back(std::move(sentence));
    }
    return sentences;
}

std::string fallbackNotice(const Request& request, const std::string& simPath, const Attempt& ppdev,
                           const Attempt& direct)
{
    std::string notice = "Tenvaro could not use the parallel port at " + hexAddress(request.port.base) +
                         " and drives a simulated port instead (its registers are kept in " + printable(simPath) +
                         "; no pin on this machine changes: watch the simulated pins with tenvaro-pins)."
                         "\n\nThrough ppdev: " + ppdev.reason + ".\n\nDirectly: " + direct.reason + ".";
    for (std::string sentence : otherPorts(request)) {
        sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
        notice += "\n\n" + sentence + ".";
    }
    return notice;
}

Selection automatic(std::unique_ptr<PortLock> lock, const Request& request)
{
    Attempt ppdev = viaPpdev(request);
    if (ppdev.backend)
        return locked(std::move(lock), std::move(ppdev.backend));
    // Only a port nobody else is registered on is taken directly (ppdev may
    // have failed for another reason, e.g. its module is not loaded, while
    // the printer driver sits on the port).
    const std::vector<std::string> holders = holdersOfPort(request);
    Attempt direct = ppdev.held || !holders.empty() ? Attempt{nullptr, directNotTriedMessage(holders), true}
                                                    : viaDirect(request.port.base);
    if (direct.backend)
        return lockedDirect(std::move(lock), std::move(direct.backend));

    lock.reset(); // the real port is not ours after all; the simulated one has its own lock
    std::string simPath;
    Selection fallback = simulated(request, simPath);
    if (fallback.backend && fallback.portUnavailable.empty())
        fallback.notice = fallbackNotice(request, simPath, ppdev, direct);
    return fallback;
}

Selection realPort(const std::string& mode, const Request& request)
{
    const std::string shared =
        request.paths.lockDirectory.empty() ? PortLock::kSharedDirectory : request.paths.lockDirectory;
    const std::string port = "the parallel port at " + hexAddress(request.port.base);
    std::unique_ptr<PortLock> lock;
    try {
        // One lock per port, by its base, however the port was named.
        lock = PortLock::forRealPort("tenvaro-" + request.port.fileTag(), shared, request.paths.privateLockDirectory);
    } catch (const PortLock::InUse& e) {
        return standIn(inUseMessage(port, e.pid));
    } catch (const std::runtime_error& e) {
        return standIn(noLockMessage(port, e.what()));
    }
    if (mode == "auto")
        return automatic(std::move(lock), request);

    Attempt attempt = mode == "ppdev" ? viaPpdev(request) : viaDirect(request.port.base);
    if (!attempt.backend) {
        std::string why = "TENVARO_PORTIO=" + mode + ": " + attempt.reason;
        for (const std::string& sentence : otherPorts(request))
            why += "; " + sentence;
        return standIn(why);
    }
    if (mode == "direct")
        return lockedDirect(std::move(lock), std::move(attempt.backend));
    return locked(std::move(lock), std::move(attempt.backend));
}

} // namespace

Selection BackendSelector::fromEnvironment()
{
    return select([](const char* name) { return std::getenv(name); }, {}, {privilegesToDrop, dropPrivileges});
}

Selection BackendSelector::select(const Getenv& getenv, const SystemPaths& paths, const Privileges& privileges)
{
    std::string mode = valueOf(getenv, "TENVARO_PORTIO");
    if (mode.empty())
        mode = kDefaultMode;
    if (!knownMode(mode))
        return badConfiguration("TENVARO_PORTIO=" + printable(mode) + " is not a port backend; use one of: " + kModes);

    Request request{paths, privileges, privileges.pending(),
                    ParportDirectory(paths.parportProc, paths.devices, paths.processes), {},
                    valueOf(getenv, "TENVARO_PORTIO_SIM")};
    try {
        request.port = PortChoice::parse(getenv(PortChoice::kVariable), request.directory);
    } catch (const PortChoice::Invalid& e) {
        return badConfiguration(e.what());
    }

    // Opened before any backend touches the port, so that a bad path costs
    // nothing but the message; kept for the trace itself. With root to give
    // up, only once it is given up: the file is the user's to name, so it is
    // opened as the user.
    const std::string tracePath = valueOf(getenv, "TENVARO_PORTIO_TRACE");
    FileDescriptor trace;
    const auto openTrace = [&]() -> std::string {
        try {
            trace = TracingPort::openTrace(tracePath);
        } catch (const std::runtime_error& e) {
            return traceFileError(e.what());
        }
        return "";
    };
    if (!tracePath.empty() && !request.dropping) {
        if (const std::string problem = openTrace(); !problem.empty())
            return badConfiguration(problem);
    }

    std::string simPath;
    Selection chosen = mode == "sim" ? simulated(request, simPath) : realPort(mode, request);
    if (!chosen.backend)
        return chosen;
    // The port is had (or cannot be): root is not needed any more.
    if (const std::string problem = giveUp(request); !problem.empty())
        return privilegesKept(problem);
    // A stand-in touches nothing, so there is nothing to move or trace.
    if (!chosen.portUnavailable.empty())
        return chosen;
    if (!tracePath.empty() && !trace) {
        if (const std::string problem = openTrace(); !problem.empty())
            return badConfiguration(problem);
    }
    // The trace shows the addresses the controller used, before they move.
    chosen.backend = std::make_unique<RemappedPort>(std::move(chosen.backend), request.port.base);
    if (trace)
        chosen.backend = std::make_unique<TracingPort>(std::move(chosen.backend), std::move(trace), tracePath);
    return chosen;
}

} // namespace portio
