// Opening the files the port layer writes (the simulated port, the trace)
// so that a bad path can neither hang the program nor reach what is not the
// user's: only regular files of this user, and never through a symbolic link
// another user could have planted.
//
// Looking and opening are one step. The path is walked a component at a
// time with O_PATH descriptors, which open nothing (a FIFO does not block, a
// device is not opened), and the file found is then opened through its own
// descriptor (/proc/self/fd), so nothing put at the path meanwhile can change
// what is opened. A missing file is made exclusively (mknod of a regular
// file) under the name given, never through a dangling link.
//
// A symbolic link on the way is followed only where no one else could have
// put it: when it belongs to this user, or when it sits in a directory only
// this user or root may write. A link of someone else's in a directory
// others may write (/tmp, a group's folder) is refused, naming the link.
#pragma once

#include "FileDescriptor.h"

#include <string>

namespace portio {

// Links::Refuse: the file itself (the last component) may not be a link at
// all, whoever made it; for the default simulated port, whose name anyone
// can guess.
enum class Links { Follow, Refuse };

// Opens `path` with `flags` (O_CREAT makes it, mode 0600: only this user may
// read what it holds, when missing) and
// returns the descriptor, close-on-exec and blocking. Throws
// PortError with one sentence naming `what` and `path` and what is
// wrong, e.g. "the trace file /tmp/x is a FIFO, not a regular file".
FileDescriptor openRegularFile(const std::string& path, int flags, const std::string& what, Links links);

// The two halves of openRegularFile, apart so that a test can change the
// path between them:
// findRegularFile walks to the file (making it with `mode` when `create`
// and missing) and returns an O_PATH descriptor of it, a regular file of
// this user; openFound opens the very file that descriptor names with
// `flags` (O_CREAT and O_EXCL are dropped). Both throw as openRegularFile
// does.
FileDescriptor findRegularFile(const std::string& path, const std::string& what, Links links, bool create,
                               unsigned mode = 0600);
FileDescriptor openFound(const FileDescriptor& found, int flags, const std::string& what, const std::string& path);

} // namespace portio
