// The one way a failure is told below the window: what kind of failure it
// is decides how the program ends (see exitCode and toldOnStderr), and the
// message says what went wrong and how to fix it. Failures after start, in
// the byte-wide port operations, go through the fault report instead (see
// FaultReport.h).
#pragma once

#include "ErrnoMessage.h"

#include <stdexcept>
#include <string>

namespace portio {

class PortError : public std::runtime_error {
public:
    enum class Kind {
        BadConfiguration, // a variable is set wrong: a line on stderr, exit 2, the port untouched
        PrivilegesKept,   // borrowed root could not be given up: a line on stderr, exit 1
        Unavailable,      // the port (or a file it needs) cannot be had: a message box, exit 1
        Held,             // others (a driver) are registered on the port: as Unavailable
        InUse,            // another Tenvaro holds the port's lock: as Unavailable, naming its process
    };

    PortError(Kind kind, const std::string& message, long holder = 0);

    // "cannot <action>: <the system's words> (<how to fix it>)", see errnoMessage.
    static PortError fromErrno(Kind kind, Resource resource, const std::string& action, int error);

    Kind kind() const { return kind_; }
    // The process holding the lock, for InUse; 0 when the kernel does not say.
    long holder() const { return holder_; }
    // The same failure, told as `kind`, with `advice` after its message.
    PortError as(Kind kind, const std::string& advice = "") const;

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
    long holder_;
};

} // namespace portio
