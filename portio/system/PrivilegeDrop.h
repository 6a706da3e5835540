// Giving up root for good once the only thing that needed it is done.
//
// Root is needed only to reach the port (ioperm for direct access, opening
// /dev/parportN without membership of group lp): the kernel keeps the
// granted I/O ports and an open device with the process whatever its user,
// so the rest of the program, the whole GUI toolkit with its plugins and
// the files the user names, need not run as root, and must not when root
// was only borrowed through sudo or pkexec.
#pragma once

#include <string>

namespace portio {

// There is a privilege to give up (root, or capabilities) and a user to
// become: the one sudo or pkexec names under root, the real user otherwise.
bool privilegesToDrop();

// Still privileged: root's user id or a capability.
bool runsPrivileged();

// Becomes the user who asked for the privilege, for good: under root (a
// real user id of 0) the one sudo or pkexec names (SUDO_UID and SUDO_GID, or
// PKEXEC_UID), with that user's groups, home and runtime folder; otherwise
// (a set-user-id or capability-carrying program) the real user, whose
// groups it already has. No capability is left, none can come back: the
// bounding set is emptied (where the process may) and no_new_privs set, so
// no program it runs gains any either. Empty when done, or when there was
// nothing to give up; otherwise why it could not be done ("runs as root,
// since ..." when there is no one to become).
std::string dropPrivileges();

} // namespace portio
