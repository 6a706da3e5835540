// The port as tenvaro-lines holds it, taken the way Tenvaro takes it: the
// backend chosen from the environment (port choice, lock, ppdev or direct or
// the simulated port, trace; borrowed root given up as soon as the port is
// had), the controller recording the registers, and, for a command that
// writes, the guard process that restores them should this process die
// without doing so (not for writes that are kept). Let go in reverse: the controller restores (and tells
// the guard), then the port's handle and its lock go.
#pragma once

#include "ParPort.h"
#include "PortBinding.h"
#include "PortError.h"
#include "ReaderService.h"

#include <optional>
#include <string>

class LinesPort {
public:
    // Keep: writes that are never put back, so nothing is recorded and no
    // guard started (whatever ends the program, the port is as it is).
    enum class Use { Read, Drive, Keep };

    // Throws portio::PortError when the port cannot be had; the port is then
    // untouched. A port another program of this user's holds is read through
    // that program's owner (Use::Read only). While the port is held, this
    // user's readers may read it too (see owner::ReaderService). `notice` gets what the user should know about the port
    // chosen (the simulated port standing in for a missing one).
    // `through` takes the port that way (a TENVARO_PORTIO value) instead of
    // the way the environment says.
    LinesPort(Use use, std::string& notice, const char* through = nullptr);
    ~LinesPort();
    LinesPort(const LinesPort&) = delete;
    LinesPort& operator=(const LinesPort&) = delete;

    // The constructor emplaces the controller or throws, so it is always there.
    ParPort& controller() { return *controller_; } // NOLINT(bugprone-unchecked-optional-access)
    // Leaves the lines as they are: no restore, by this process or the guard.
    void keep() { controller().Keep(); }

private:
    // A port another program of this user's holds, for reading only: read
    // through that program's owner. False when it cannot be.
    bool readThroughHolder(const portio::PortError& refused);

    std::optional<portio::PortBinding> binding_; // declared first: let go last
    std::optional<ParPort> controller_;
    std::optional<owner::ReaderService> readers_;
};
