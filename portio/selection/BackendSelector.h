// Chooses the port and its backend from the environment:
//   TENVARO_PORT          which port (see PortChoice); unset means the
//                         machine's: 0x378, or the first the kernel lists
//   TENVARO_PORTIO        which backend (see kModes); unset means auto
//   TENVARO_PORTIO_TRACE  a file to append a line per port call to
//   TENVARO_PORTIO_SIM    the simulated port's file
//   TENVARO_PORTIO_SIM_PLUG  a loopback plug the simulated port wears
//
// auto takes the port through ppdev when it can be claimed, else directly
// when that is permitted, else the simulated port with a notice saying why
// and how to get the real one. ppdev and direct never fall back: when the
// port cannot be had that way (PortError, Unavailable).
// Whatever the backend, a lock per port is taken before anything touches it,
// so a second Tenvaro on the same port is refused: on the port's device
// (/dev/parportN), through which ppdev and direct access both claim the
// port; where the port has no device, root's own lock file, since only root
// reaches it then; the simulated port's is the user's own. The backend takes
// the chosen port's own addresses (Selection::base).
//
// Started with borrowed root (sudo, pkexec), the selector gives it up as soon
// as the port is had: after the lock, the claim and ioperm, at once
// for the simulated port, and also when the port cannot be had (the message
// box is the user's). The files the user names (the trace, the simulated port
// and its lock) are opened only after that, as the user.
#pragma once

#include "PortBackend.h"
#include "PortError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace portio {

// The backend chosen. When there is none to be had, the selector throws
// PortError instead: BadConfiguration when a variable is set wrong (the
// port untouched), PrivilegesKept when borrowed root could not be given up,
// Unavailable, Held or InUse when the port asked for cannot be had, saying
// why and how to fix it.
struct Selection {
    std::unique_ptr<PortBackend> backend;
    // The chosen port's base, which the controller addresses, and the ppdev
    // device it was named by ("parport1"; empty when named by its base).
    std::uint32_t base = 0;
    std::string device;
    // The same port without the trace, for reads made for someone else than
    // the program whose record the trace is (a pin monitor's); the backend
    // itself when there is no trace. Lives as long as `backend`.
    PortBackend* untraced = nullptr;
    // With a working backend that is not the one the user may expect (the
    // simulated port stands in for a missing one): why, shown before the
    // window.
    std::string notice;
    // The port was chosen for the user, elsewhere than 0x378: one line
    // naming it, for stderr (see PortChoice::choose).
    std::string portNote;
    // A line for stderr, not worth a message box; none at present.
    std::string remark;
    // The backend needed root only to be set up (direct access): the process
    // should give up its privileges now, or say that it keeps them.
    bool dropPrivileges = false;
};

// Giving up borrowed root (see PrivilegeDrop.h); tests give their own.
struct Privileges {
    // There is a privilege to give up and a user to become.
    std::function<bool()> pending = [] { return false; };
    // Gives it up: empty when done, else why not. Once done, another call
    // does nothing and returns empty.
    std::function<std::string()> drop = [] { return std::string(); };
};

// Where the selector looks; tests point these at directories of their own.
struct SystemPaths {
    std::string parportProc = "/proc/sys/dev/parport";
    std::string devices = "/dev";
    std::string processes = "/proc";
    std::string lockDirectory; // root's locks for ports with no device; empty: PortLock::kRootDirectory
    std::string pciDevices = "/sys/bus/pci/devices";
};

class BackendSelector {
public:
    using Getenv = std::function<const char*(const char* name)>;

    static constexpr const char* kModes = "auto, ppdev, direct, sim";
    static constexpr const char* kDefaultMode = "auto";
    // From the process's environment, giving up its own borrowed root.
    // Both throw PortError (see Selection).
    static Selection fromEnvironment();
    static Selection select(const Getenv& getenv, const SystemPaths& paths = {}, const Privileges& privileges = {});
    // Whether auto may fall back to the simulated port (the window's way,
    // and the default). A program that scripts run refuses: without a real
    // port auto then throws PortError (Unavailable, NoRealPort), since a
    // script told it succeeded would believe its pins moved.
    static void allowFallback(bool allowed);
};

} // namespace portio
