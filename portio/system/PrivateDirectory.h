// Where this user's own Tenvaro files go when no one names them: the
// simulated port's default file and its lock, and a real port's lock for
// users other than root. Nobody else may add a name there, so nothing
// another user plants can stand in the way or be taken for Tenvaro's.
#pragma once

#include <string>

namespace portio {

// $XDG_RUNTIME_DIR when it is a directory of this user's that no one else
// may write. Otherwise a directory of this user's in `temporary` (/tmp),
// mode 0700: tenvaro-UID, made when missing; when something else sits at
// that name (another user's file, directory or link), the first in name
// order of this user's tenvaro-UID-XXXXXX directories there, made when
// there is none, so that every program of this user finds the same one.
// Throws PortError, saying how to fix it, when none can be had.
std::string privateDirectory(const std::string& temporary = "/tmp");

} // namespace portio
