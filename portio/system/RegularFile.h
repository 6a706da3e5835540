// Opening the files the port layer writes (the simulated port, the trace)
// so that a bad path can neither hang the program nor reach what is not the
// user's: only regular files, never blocking on a FIFO or reaching a device,
// never one that belongs to another user, and (for files in shared
// directories) never through a symbolic link.
#pragma once

#include "FileDescriptor.h"

#include <string>

namespace portio {

enum class Links { Follow, Refuse };

// Opens `path` with `flags` (O_CREAT creates it with mode 0644) and returns
// the descriptor, close-on-exec and blocking. Throws std::runtime_error with
// one sentence naming `what` and `path` and what is wrong, e.g. "the trace
// file /tmp/x is a FIFO, not a regular file".
FileDescriptor openRegularFile(const std::string& path, int flags, const std::string& what, Links links);

} // namespace portio
