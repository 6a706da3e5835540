// Every failure's two lines, worded from its problem, facts and code where
// it is shown. Each line stays near 100 characters; the why behind a fix is
// in the manual pages.
#include "PortMessages.h"

#include "PortLayout.h"
#include "PortText.h"
#include "PrintableText.h"
#include "ProgramName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace portio {
namespace {

using Problem = PortError::Problem;

// Advice for a missing port device, shared by missingFix and noPortListed, so both say the same
// thing.
constexpr const char* kLoadModules = "load the port's drivers: sudo modprobe -a parport_pc ppdev";
// Added after the non-root direct-access advice, and used alone when the machine has no port I/O
// at all.
constexpr const char* kJoinLp = "use ppdev instead: sudo adduser $USER lp, then log in again";
// Given for both SystemRange and ForeignRange, where the chosen base is known to hold something
// other than a parallel port.
constexpr const char* kChooseBase = "set TENVARO_PORT to the parallel port's base in hex, such as TENVARO_PORT=0x378";

// The separator goes before every part except when text is still empty: {"a","b","c"} gives "a, b,
// c", and an empty vector gives "". An empty first part leaves text empty, so the next part gets
// no comma before it.
std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The fallback second line wherever no advice fits. It reads programName() on each call, so the
// page named follows the program's current name.
std::string seeManual() { return "see " + programName() + "(1), section DIAGNOSTICS"; }

// Chosen for EACCES and EPERM. The same refusal calls for different advice depending on which
// resource the call reached for.
std::string permissionFix(Resource resource)
{
    switch (resource) {
    case Resource::ParportDevice:
        return "join group lp: sudo adduser $USER lp, then log in again";
    // The effective uid is read when the message is built. A refusal while running as root
    // therefore gets the locked-down wording, and any other user gets the root-or-capability
    // wording.
    case Resource::IoPermission:
        // Root refused too: the kernel is locked down (as with Secure Boot).
        if (::geteuid() == 0)
            return "the kernel is locked down, as under Secure Boot: use ppdev (group lp) instead";
        return "direct access needs root or CAP_SYS_RAWIO; " + std::string(kJoinLp);
    case Resource::Process:
        return "close some programs: the process limit or the memory is used up";
    case Resource::File:
        return "check the permissions of the file and of its directory";
    }
    // Reached only when resource holds a value outside the four enumerators.
    return seeManual();
}

// Chosen for ENOENT, ENODEV and ENXIO: a missing device, file or port.
std::string missingFix(Resource resource)
{
    switch (resource) {
    case Resource::ParportDevice:
        return kLoadModules;
    case Resource::IoPermission:
    case Resource::Process:
        return seeManual(); // names no path
    case Resource::File:
        return "check that the path exists";
    }
    return seeManual();
}

// The fix follows the resource the call reached for, never the path's text.
std::string fixFor(Resource resource, int error)
{
    // Errors are grouped by meaning, and the resource then picks the words. For example, EACCES on
    // /dev/parport0 (ParportDevice) advises joining group lp, while EACCES on a File advises
    // checking permissions.
    switch (error) {
    case EACCES:
    case EPERM:
        return permissionFix(resource);
    // Only direct access has advice of its own for a call the kernel does not provide.
    case ENOSYS:
        if (resource == Resource::IoPermission)
            return "this kernel or sandbox refuses direct access: use ppdev, group lp, instead";
        return seeManual();
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return missingFix(resource);
    // From here on the advice depends only on the error, whatever the resource.
    case EBUSY:
        return "another program is using it: close that program first";
    case EROFS:
        return "choose a file on a writable file system";
    case ENOSPC:
    case EDQUOT:
        return "free some disk space";
    case EISDIR:
        return "give the path of a file, not of a directory";
    // Same text as permissionFix gives for Process, even when the resource is a file.
    case EAGAIN:
    case ENOMEM:
        return "close some programs: the process limit or the memory is used up";
    default:
        return seeManual();
    }
}

// "the trace file /tmp/x"
std::string fileName(const PortFacts& facts)
{
    // With what "the trace file" and path "/tmp/x" this gives "the trace file /tmp/x". With what
    // empty it gives the printable path alone.
    return facts.what.empty() ? printable(facts.path) : facts.what + " " + printable(facts.path);
}

// What the failed call tried: "open the trace file /tmp/x", "claim /dev/parport0".
std::string action(const std::string& operation, const PortFacts& facts)
{
    // Direct access with a known base names the address rather than any path. Without a base it
    // falls through to the general form.
    if (facts.resource == Resource::IoPermission && facts.base)
        return operation + " " + hexAddress(*facts.base) + " directly";
    std::string text = operation;
    // The object is chosen in order: path (with its what), else device, else what alone. For
    // example, operation "claim" with only device "/dev/parport0" gives "claim /dev/parport0", and
    // via adds " through " and via at the end.
    const std::string object = !facts.path.empty()     ? fileName(facts)
                               : !facts.device.empty() ? printable(facts.device)
                                                       : facts.what;
    if (!object.empty())
        text += " " + object;
    if (!facts.via.empty())
        text += " through " + facts.via;
    return text;
}

Message systemCall(const std::string& operation, const PortFacts& facts, int error)
{
    // A missing file reached through via replaces the resource's advice with mounting /proc,
    // whatever the resource.
    std::string fix = fixFor(facts.resource, error);
    if (!facts.via.empty() && (error == ENOENT || error == ENXIO))
        fix = "mount the kernel's /proc on /proc";
    // The problem line reads "cannot", the action, then strerror's text; the list stays empty.
    return {"cannot " + action(operation, facts) + ": " + std::strerror(error), fix, {}};
}

// The port a lock or a message is about.
std::string portName(const PortFacts& facts)
{
    // A path marks the simulated port. Otherwise the real port is named by its base, or by address
    // 0 when none was set.
    if (!facts.path.empty())
        return "the simulated port " + printable(facts.path);
    return "the parallel port at " + hexAddress(facts.base.value_or(0));
}

// With nothing listed, the prefix is put before noPortListed's own problem, and its advice is
// kept. Otherwise the first listed base is offered as the example value of kPortVariable.
Message noPort(std::uint32_t base, const std::vector<std::uint32_t>& listed)
{
    const std::string missing = "no parallel port at " + hexAddress(base) + ": ";
    if (listed.empty()) {
        Message none = noPortListed();
        none.problem = missing + none.problem;
        return none;
    }
    std::vector<std::string> bases;
    for (std::uint32_t other : listed)
        bases.push_back(hexAddress(other));
    return {missing + "the kernel lists ports at " + joined(bases) + " only",
            "choose one with " + std::string(kPortVariable) + ", such as " + kPortVariable + "=" + bases.front(),
            {}};
}

Message portHeld(const PortFacts& facts)
{
    const std::string who = facts.holders.empty() ? "another driver or program" : joined(facts.holders);
    // The printer driver is no obstacle while idle (the claim is made
    // beside it); only a print job being sent is.
    std::string fix = "close that program first, then try again";
    // Any one holder whose text contains both "lp printer driver" and "printing" switches to the
    // waiting advice. No later holder switches it back.
    for (const std::string& holder : facts.holders) {
        if (holder.find("lp printer driver") != std::string::npos && holder.find("printing") != std::string::npos)
            fix = "wait until the printer has been sent its job, then start " + programName() + " again";
    }
    return {"the parallel port at " + hexAddress(facts.base.value_or(0)) + " on " + printable(facts.device) +
                " is held by " + who,
            fix,
            {}};
}

Message inUse(const PortFacts& facts)
{
    std::string who = "another program";
    // A pid of 0 or less leaves "another program". The name is added in parentheses only when
    // known.
    if (facts.holderPid > 0)
        who = "process " + std::to_string(facts.holderPid) +
              (facts.holderName.empty() ? "" : " (" + printable(facts.holderName) + ")");
    return {portName(facts) + " is in use by " + who, "close that program first, then try again", {}};
}

// A failure told through the one it comes from: that one's two lines.
Message fromCause(const PortFacts& facts, const std::string& otherwise)
{
    // The cause goes through describe, so its own setting's additions apply too. The otherwise
    // text is used only when there is no cause.
    if (facts.cause)
        return describe(*facts.cause);
    return {otherwise, seeManual(), {}};
}

// "TENVARO_PORT=x is not a number in hex; give ...": the variable's own
// rule, then the forms it takes.
Message badValue(const PortFacts& facts)
{
    // The assignment ends in a space so the detail follows it directly.
    const std::string assignment = facts.variable + "=" + printable(facts.value) + " ";
    // The detail is split at its first "; ". "is not a number in hex; give ..." gives the problem
    // "TENVARO_PORT=x is not a number in hex" and the second line "give ...". With no "; " the
    // whole detail is the problem, and the ENVIRONMENT section is pointed to.
    const std::size_t split = facts.detail.find("; ");
    if (split == std::string::npos)
        return {assignment + facts.detail, "see " + programName() + "(1), section ENVIRONMENT", {}};
    return {assignment + facts.detail.substr(0, split), facts.detail.substr(split + 2), {}};
}

std::string strangerOf(const PortFacts& facts)
{
    // A known owner (0 or more) is named by uid. Otherwise the link is described by how many names
    // it has.
    if (facts.fileOwner >= 0)
        return "belongs to uid " + std::to_string(facts.fileOwner);
    return "has " + std::to_string(facts.names) + " names";
}

// The problem's own two lines, before the variable it came through adds
// its part.
Message plain(const PortError& error)
{
    const PortFacts& facts = error.facts();
    // An absent base reads as 0 for every case below that names an address.
    const std::uint32_t base = facts.base.value_or(0);
    const std::string at = hexAddress(base);
    const std::string name = fileName(facts);
    switch (error.problem()) {
    case Problem::SystemCall:
        // The error code's value goes back into fixFor and strerror as an errno number.
        return systemCall(facts.operation, facts, error.code().value());
    case Problem::NoPort:
        return noPort(base, facts.listed);
    case Problem::Held:
        return portHeld(facts);
    case Problem::SystemRange:
        return {at + " lies among the PC's own devices, where no parallel port is", kChooseBase, {}};
    case Problem::ForeignRange:
        return {at + " belongs to " + printable(facts.owner) + ", which has " + hexAddress(facts.first) + "-" +
                    hexAddress(facts.last) + ": it is no parallel port",
                kChooseBase,
                {}};
    case Problem::EmptyBus:
        return {"no parallel port answers at " + at + ": its registers all read 0xFF",
                "enable the port in the firmware set-up, or choose another with " + std::string(kPortVariable),
                {}};
    case Problem::InUse:
        return inUse(facts);
    case Problem::DirectHeld:
        return {"the parallel port at " + at + " is held by " + joined(facts.holders) + " through its driver",
                "close that program first: direct access would drive over it",
                {}};
    case Problem::BlindTable:
        return {"direct access to " + at + " refused: no driver lists a port there, and only root sees the owners",
                "use ppdev (sudo modprobe -a parport_pc ppdev, group lp), or start it through sudo",
                {}};
    case Problem::RootOnlyLock:
        return {"cannot lock " + printable(facts.path) + ": with no port device to claim, only root may drive it",
                "start it through sudo, or load ppdev (sudo modprobe ppdev) to drive it through /dev/parportN",
                {}};
    case Problem::LockDirectoryNotRoots:
        return {"cannot lock the port in " + printable(facts.path) + ": the directory is not root's alone",
                "remove it (sudo rm -r " + printable(facts.path) + "); Tenvaro run as root makes it afresh",
                {}};
    case Problem::NoLock:
        return fromCause(facts, "cannot lock " + portName(facts));
    case Problem::Locked:
        // A holder pid of 0 stands for one the kernel did not name; PortLock's lockedBy passes 0
        // then, and this reads "another process".
        return {printable(facts.path) + " is locked by " +
                    (facts.holderPid > 0 ? "process " + std::to_string(facts.holderPid) : "another process"),
                "close that program first, then try again",
                {}};
    case Problem::NotRegularFile:
        return {name + " is " + facts.fileType + ", not a regular file", "give the path of a regular file", {}};
    case Problem::OthersFile:
        return {name + " belongs to another user, uid " + std::to_string(facts.fileOwner),
                "give a file of your own: " + programName() + " writes only its user's files",
                {}};
    case Problem::LinkInShared:
        return {name + " is a symbolic link in a directory others may write",
                "give the path of the link's target instead",
                {}};
    case Problem::LinkThrough:
        return {name + " goes through " + printable(facts.link) + ", which " + strangerOf(facts) +
                    ", in a shared directory",
                "give the path of its target instead: " + printable(facts.target),
                {}};
    case Problem::DanglingLink:
        return {name + " is a symbolic link to " + printable(facts.target) + ", which does not exist",
                "give the path of the link's target instead: a new file is made only under its own name",
                {}};
    case Problem::SecondName:
        return {name + " has " + std::to_string(facts.names) + " names, in a directory others may write",
                "give a file with one name, or one in a directory only you may write",
                {}};
    case Problem::ProcElsewhere:
        return {"cannot open " + name + ": " + facts.via + " leads elsewhere", "mount the kernel's /proc on /proc", {}};
    case Problem::Oversized:
        return {name + " is longer than a port's three registers, so it is some other file",
                "give a new file, or a simulated port's",
                {}};
    case Problem::Truncated:
        return {"cannot read the simulated port " + printable(facts.path) + ": the file was truncated",
                "give a new file, or delete this one: a new one is made",
                {}};
    case Problem::BadValue:
        return badValue(facts);
    case Problem::UnknownBackend:
        return {facts.variable + "=" + printable(facts.value) + " is not a port backend",
                "use one of: " + facts.detail,
                {}};
    case Problem::PrivilegesKept:
        // Tenvaro names the port it has not touched; the pin monitor has none.
        return {facts.detail + (facts.base ? ": nothing was written to the port" : ""),
                "start it as your own user, or through sudo or pkexec",
                {}};
    case Problem::NoPortIo:
        return {"direct port access exists only on x86 PCs", kJoinLp, {}};
    case Problem::ProgramWords: {
        // The program's own two lines, made by its messages.
        const std::size_t split = facts.detail.find('\n');
        if (split == std::string::npos)
            return {facts.detail, "", {}};
        return {facts.detail.substr(0, split), facts.detail.substr(split + 1), {}};
    }
    case Problem::InputsReadOnly:
        return {"the inputs of a real port are set by what is attached to it",
                "toggle inputs on a simulated port only (tenvaro-pins --sim)",
                {}};
    case Problem::NoOwnerProgram:
        return {"cannot start the port's owner: no " + printable(facts.path) + ", or not root's when privileged",
                "reinstall the package, or keep tenvaro-owner beside the program",
                {}};
    case Problem::NoRealPort:
        // Why there is no port, with its own fix; that the simulated port
        // stands in only when asked for is the manual's.
        return fromCause(facts, "no parallel port at " + at);
    }
    // Reached only when the problem is outside every enumerated case.
    return {"failed: " + std::string(error.what()), seeManual(), {}};
}

} // namespace

// The generic category keeps value() equal to the errno number, which plain passes to fixFor and
// strerror.
std::error_code systemError(int error) { return {error, std::generic_category()}; }

std::vector<std::string> Message::lines() const
{
    // The problem always comes first, an empty second line is skipped, and the list entries follow
    // in their order.
    std::vector<std::string> all{problem};
    if (!fix.empty())
        all.push_back(fix);
    all.insert(all.end(), list.begin(), list.end());
    return all;
}

std::string Message::text() const
{
    std::string joinedLines;
    // Lines are joined by newlines, with none after the last.
    for (const std::string& line : lines())
        joinedLines += (joinedLines.empty() ? "" : "\n") + line;
    return joinedLines;
}

// The list is left out, so a one-line form never carries the alternatives.
std::string Message::oneLine() const { return fix.empty() ? problem : problem + "; " + fix; }

Message describe(const PortError& error)
{
    // The problem's own lines come first; the setting it came through then adds its part.
    Message message = plain(error);
    const PortFacts& facts = error.facts();
    // A failed call's fix is the variable's; a refused file's own fix (the
    // link's target to give instead) stays.
    const bool failedCall = error.problem() == Problem::SystemCall;
    switch (facts.setting) {
    case Setting::None:
        break;
    case Setting::Backend:
        // Only Backend and Trace prefix the problem. Backend also replaces the list with the
        // ports, cards and adapters to use instead.
        message.problem = "TENVARO_PORTIO=" + facts.value + ": " + message.problem;
        message.list = insteadList(facts.otherPorts, facts.unlistedCards, facts.usbPrinters);
        break;
    case Setting::SimulatedLocation:
        if (failedCall)
            message.fix = "set TENVARO_PORTIO_SIM to a writable file path";
        break;
    case Setting::SimulatedFile:
        if (failedCall)
            message.fix = "set TENVARO_PORTIO_SIM to a regular file in a writable directory";
        break;
    case Setting::Trace:
        message.problem = "TENVARO_PORTIO_TRACE: " + message.problem;
        if (failedCall)
            message.fix = "give a regular file in a writable directory, or leave it unset";
        break;
    }
    return message;
}

std::string underName(const std::string& program, const std::string& text)
{
    std::string told;
    std::size_t start = 0;
    // Every line of text gets the program's name. "a\nb" gives "p: a\n" then "p: b\n". Text ending
    // in a newline, or empty text, adds a last line of just "p: ", since start equals the size
    // then and the loop runs once more.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        told += program + ": " + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return told;
}

Message noPortListed() { return {"the kernel lists no parallel port", kLoadModules, {}}; }

std::string faultMessage(const std::string& operation, const PortFacts& facts, int error)
{
    // Both lines are joined into one text with a newline.
    return systemCall(operation, facts, error).text();
}

std::string removedFileMessage(const std::string& path)
{
    return "the simulated port's file " + printable(path) + " was removed: pin changes reach no one\nrestart " +
           programName() + " to make a new one";
}

std::string traceStoppedMessage(const PortFacts& trace, int error)
{
    // Only the call's problem and advice are kept; they frame the sentence saying the trace ends
    // while the port goes on.
    const Message failed = systemCall("append to", trace, error);
    return failed.problem + "\nthe trace stops here, the port goes on; " + failed.fix;
}

std::string guardRestoredMessage(const std::string& program, long pid, const std::string& leftAlone)
{
    const std::string who = program + " (process " + std::to_string(pid) + ")";
    // An empty leftAlone means every register was restored, so the port is said to be as found.
    // Otherwise leftAlone follows on its own line.
    if (leftAlone.empty())
        return "the port was put back as found after " + who + " ended without restoring it";
    return "the port was put back after " + who + " ended without restoring it\n" + leftAlone;
}

std::string ownerGoneMessage()
{
    return "the port's owner process has ended, so the port can no longer be reached\n"
           "start the program again: the port stays as it was when its owner ended";
}

std::string unguardedMessage(const std::string& program, int error)
{
    // The resource is Process, so a failed start gets process-limit wording. Only the problem line
    // is used, followed by the program's promise.
    PortFacts facts;
    facts.resource = Resource::Process;
    facts.what = "the guard process";
    return systemCall("start", facts, error).problem + "\n" + program +
           " still puts the port back on every ending but SIGKILL";
}

std::string directNotTriedMessage(const std::vector<std::string>& holders)
{
    return "not tried: the port is held by " + (holders.empty() ? "another driver or program" : joined(holders));
}

std::vector<std::string> insteadList(const std::vector<ListedPort>& ports, const std::vector<UnlistedCard>& cards,
                                     const std::vector<std::string>& usbPrinters)
{
    // Each entry is indented two spaces: listed ports first, then cards parport_pc has not taken,
    // then USB adapters.
    std::vector<std::string> list;
    for (const ListedPort& port : ports)
        list.push_back("  " + std::string(kPortVariable) + "=" + hexAddress(port.base) + ": " + printable(port.device) +
                       ", " + (port.holders.empty() ? "free" : "held by " + joined(port.holders)));
    for (const UnlistedCard& card : cards) {
        list.push_back("  the PCI card " + printable(card.slot) + " at " + hexAddress(card.ioBase) +
                       ": parport_pc has not taken it; see tenvaro-lines check");
    }
    for (const std::string& adapter : usbPrinters)
        list.push_back("  " + printable(adapter) + ": a USB printer adapter, which cannot set lines");
    return list;
}

std::string defaultPortMessage(const std::string& device, std::uint32_t base)
{
    // The standard base is named as the one missing, then the device and base used in its place.
    return "no parallel port at " + hexAddress(PortLayout::kStandardBase) + ", so " + printable(device) + " at " +
           hexAddress(base) + "; choose another with " + kPortVariable;
}

namespace {

// "the register at 0x37A", "the registers at 0x378 and 0x37A"
std::string registersAt(const std::vector<std::uint32_t>& addresses)
{
    // The article follows the count. Separators are none before the first, " and " before the
    // last, and ", " elsewhere, so three addresses read "0x378, 0x379 and 0x37A".
    std::string text = addresses.size() == 1 ? "the register at " : "the registers at ";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        text += (i == 0 ? "" : i + 1 == addresses.size() ? " and " : ", ") + hexAddress(addresses[i]);
    return text;
}

} // namespace

std::string notRecordedMessage(const std::vector<std::uint32_t>& addresses)
{
    // Singular or plural words follow the count of addresses, so one register reads "its read" and
    // "it".
    const bool one = addresses.size() == 1;
    return "cannot record " + registersAt(addresses) + (one ? ": its read" : ": their reads") + " at start failed\n" +
           programName() + " will not write " + (one ? "it" : "them") +
           " back at the end; the lines you set there stay as they are";
}

std::string notRestoredMessage(const std::vector<std::uint32_t>& addresses)
{
    // The same count decides "was" or "were", like notRecordedMessage.
    return registersAt(addresses) +
           (addresses.size() == 1 ? " was not put back: its read" : " were not put back: their reads") +
           " at start failed";
}

std::string fallbackNotice(std::uint32_t base, const std::string& simPath, const std::string& ppdev,
                           const std::string& direct, const std::vector<ListedPort>& otherPorts,
                           const std::vector<UnlistedCard>& unlistedCards, const std::vector<std::string>& usbPrinters)
{
    // The first two lines say the port cannot be had and where the simulated file is. The indented
    // ppdev and direct reasons follow, then the instead list.
    std::string notice = "the parallel port at " + hexAddress(base) + " cannot be had: a simulated port stands in\n" +
                         "no pin changes; tenvaro-pins shows it; its file: " + printable(simPath) +
                         "\n  through ppdev: " + ppdev + "\n  directly: " + direct;
    for (const std::string& line : insteadList(otherPorts, unlistedCards, usbPrinters))
        notice += "\n" + line;
    return notice;
}

} // namespace portio
