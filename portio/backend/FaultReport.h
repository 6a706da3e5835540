// Where backends report faults that happen after start (a device gone, a
// file unwritable): the byte-wide port operations carry no message (a read
// says only that it failed, a write not even that), so a backend tells why
// here. It is the one way a fault after start is told; what fails while
// the port is being had is thrown as a PortError instead (see PortError.h).
// This is the bottom of the port layer; it knows nothing of backends.
//
// Each distinct message is passed on once: a fault that repeats on every
// access is told once, not once per click. Once the access that met it works
// again, the backend ends the fault (endFault): the same failure after that
// is a new fault, and is told again. The default handler writes the
// message to stderr. A handler set is dropped again when the process exits,
// before the objects built before the first setFaultHandler call are
// destroyed (so before a restore made by a static controller's destructor).
#pragma once

#include <functional>
#include <string>

namespace portio {

using FaultHandler = std::function<void(const std::string& message)>;
void setFaultHandler(FaultHandler handler);
void reportFault(const std::string& message);
// The access that met `message` has worked since: should it fail again, that
// is told again.
void endFault(const std::string& message);

} // namespace portio
