// Giving up root for good once the only thing that needed it is done.
//
// Direct port access needs root (or CAP_SYS_RAWIO) for ioperm alone, and the
// kernel keeps the granted I/O ports with the process whatever its user, so
// the rest of the program, the whole GUI toolkit included, need not run as
// root.
#pragma once

#include <string>

namespace portio {

// Becomes the user who asked for the privilege, for good, with no
// capabilities left: under root (a real user id of 0) the one sudo or pkexec
// names (SUDO_UID and SUDO_GID, or PKEXEC_UID), with that user's groups,
// home and runtime folder; otherwise (a set-user-id or capability-carrying
// program) the real user, whose groups it already has. Empty when done, or
// when there was nothing to give up; otherwise why it could not be done.
std::string dropPrivileges();

} // namespace portio
