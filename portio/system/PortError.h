// The one way a failure is told below the window: what kind of failure it
// is decides how the program ends (see exitCode and toldOnStderr), what went
// wrong is its problem, the system's error code and the facts it is about
// (the port, the device, the file, the holder). It carries no sentence: the
// program that shows it words it there, with PortMessages' describe().
// what() is a technical summary for logs and test output, never shown to a
// user. Failures after start, in the byte-wide port operations, go through
// the fault report instead (see FaultReport.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace portio {

// What a failed call was reaching for: it decides the fix offered.
enum class Resource {
    ParportDevice, // a ppdev device, /dev/parportN: group lp, the kernel modules
    IoPermission,  // the I/O ports themselves (ioperm): root or CAP_SYS_RAWIO
    File,          // a file of the user's: the simulated port, the trace, a lock
    Process,       // a process of the program's own (fork): the process limit, memory
};

// A parallel port the kernel lists, for telling the user which ports exist.
struct ListedPort {
    std::string device; // "/dev/parport0"
    std::uint32_t base = 0;
    std::vector<std::string> holders; // described, e.g. "the lp printer driver (lp0)"; empty when free
};

// A PCI parallel card ("0000:03:00.0" with its first I/O range) whose port
// the kernel does not list.
struct UnlistedCard {
    std::string slot;
    std::uint32_t ioBase = 0;
};

// The variable through which the user chose what failed: the message then
// names it and how to set it.
enum class Setting {
    None,
    Backend,           // TENVARO_PORTIO (ppdev or direct, asked for by name)
    SimulatedLocation, // TENVARO_PORTIO_SIM: where the file and its lock go
    SimulatedFile,     // TENVARO_PORTIO_SIM: the file itself
    Trace,             // TENVARO_PORTIO_TRACE
};

class PortError;

// What a failure is about. Paths and names are kept as the system gave them;
// the wording makes them printable.
struct PortFacts {
    std::optional<std::uint32_t> base; // the port's base address
    std::string device;                // "/dev/parport0"
    std::string what;                  // which file a path is: "the trace file", "the simulated port"
    std::string path;                  // that file (or directory)
    std::string operation;             // the call that failed, as a verb: "open", "claim", "lock"
    std::string via;                   // what the operation went through: "/proc/self/fd/5"
    Resource resource = Resource::File;
    long holderPid = 0;                // the process holding a lock; 0 when not known
    std::string holderName;            // that process's own name, as it set it; empty when not known
    std::vector<std::string> holders;  // described drivers and programs registered on the port
    std::vector<std::uint32_t> listed; // the bases the kernel lists
    std::string owner;                 // the driver the kernel gave a range to
    std::uint32_t first = 0, last = 0; // that range
    std::string link, target;          // a symbolic link met on the way, and where it leads
    std::string fileType;              // what a path turned out to be: "a directory"
    long fileOwner = -1;               // the uid of another user's file (or link); -1: this user's
    unsigned long names = 0;           // the names (hard links) of a link of this user's
    std::string variable, value;       // a variable set wrong, and its value
    std::string detail;                // already worded: by a lower layer (privilege drop) or a program's own messages;
                                       // for BadValue "why; what it takes", for ProgramWords "problem\nfix"
    Setting setting = Setting::None;
    std::vector<ListedPort> otherPorts;      // the ports there are instead
    std::vector<UnlistedCard> unlistedCards; // PCI cards whose port the driver has not taken
    std::vector<std::string> usbPrinters;    // USB printer adapters there are
    std::shared_ptr<const PortError> cause;  // the failure this one comes from
};

class PortError : public std::runtime_error {
public:
    enum class Kind {
        BadConfiguration, // a variable is set wrong: a line on stderr, exit 2, the port untouched
        PrivilegesKept,   // borrowed root could not be given up: a line on stderr, exit 1
        Unavailable,      // the port (or a file it needs) cannot be had: a message box, exit 1
        Held,             // others (a driver) are registered on the port: as Unavailable
        InUse,            // another of the programs holds the port's lock: as Unavailable, naming its process
    };

    enum class Problem {
        SystemCall,   // a call failed with `code`: operation, resource, path/device/base
        NoPort,       // the kernel lists no port at base (listed: those it does)
        Held,         // others are registered on the port: base, device, holders
        DirectHeld,   // direct access refused: holders are registered on the port at base
        SystemRange,  // base lies among the PC's own devices
        BlindTable,   // /proc/ioports hides the owners and the parport driver lists no port at base
        ForeignRange, // another driver has first..last, among base's registers: owner
        EmptyBus,     // nothing answers at base
        InUse,        // another of the programs holds the port's lock: base (or path for a simulated port), holderPid
        NoLock,       // the port (base) cannot be locked: cause, the lock's own failure
        Locked,       // another process holds the lock file path: holderPid
        RootOnlyLock, // a port with no device, reached only directly: its lock path is root's alone
        LockDirectoryNotRoots, // the direct-access locks' directory path is not root's alone
        NotRegularFile,        // path (a `what`) is a fileType
        OthersFile,            // path belongs to fileOwner
        SecondName,            // path (its last step `link`) has `names` names, in a directory others may write
        LinkInShared,          // path is a link in a directory others may write
        LinkThrough,    // path goes through link (to target), in a directory others may write: fileOwner or names
        DanglingLink,   // path is link to target, which does not exist
        ProcElsewhere,  // path opened through via leads elsewhere
        Truncated,      // path (the simulated port) is shorter than its registers
        BadValue,       // variable=value is not one it takes: detail says why
        UnknownBackend, // TENVARO_PORTIO=value
        PrivilegesKept, // detail: what could not be given up
        ProgramWords,   // a refusal a program words in its own messages (tenvaro-lines' commands): detail
        InputsReadOnly, // a real port's status lines cannot be written
        NoPortIo,       // this machine has no port I/O instructions (not an x86 PC)
        Oversized,      // path (the simulated port) is longer than a port's registers: no port's file
        NoRealPort,     // auto found no real port at base and may not fall back: cause, the ppdev failure
        NoOwnerProgram, // the port's owner program is not at path (or, for a privileged start, not root's)
    };

    PortError(Kind kind, Problem problem, PortFacts facts = {}, std::error_code code = {});

    // The problem's name, as the code spells it ("NoPort"): for the technical summary.
    static const char* nameOf(Problem problem);

    // A failed system call: `operation` on `facts`' path, device or base.
    static PortError systemCall(Kind kind, std::string operation, PortFacts facts, int error);

    Kind kind() const { return kind_; }
    Problem problem() const { return problem_; }
    const std::error_code& code() const { return code_; }
    const PortFacts& facts() const { return facts_; }
    // The process holding the lock, for InUse and Locked; 0 when the kernel does not say.
    long holder() const { return facts_.holderPid; }
    // The same failure, told as `kind`.
    PortError as(Kind kind) const;
    // The same failure, as it came through `setting` (`value`: the variable's
    // value, where the message names it), told as `kind`; for Backend with
    // the ports there are instead.
    PortError through(Setting setting, Kind kind, std::string value = {}, std::vector<ListedPort> otherPorts = {},
                      std::vector<std::string> usbPrinters = {}, std::vector<UnlistedCard> unlistedCards = {}) const;

    // How the program ends on it.
    static constexpr int exitCode(Kind kind) { return kind == Kind::BadConfiguration ? 2 : 1; }
    // Told as a line on stderr before any window, rather than in a message box.
    static constexpr bool toldOnStderr(Kind kind)
    {
        return kind == Kind::BadConfiguration || kind == Kind::PrivilegesKept;
    }
    int exitCode() const { return exitCode(kind_); }
    bool toldOnStderr() const { return toldOnStderr(kind_); }

private:
    Kind kind_;
    Problem problem_;
    std::error_code code_;
    PortFacts facts_;
};

} // namespace portio
