// Keeps a second Tenvaro off a port the first one is driving.
//
// An exclusive flock. The kernel drops it when the last process holding its
// open file ends, however it ends (the one that took it, and the guard
// process it forked), so a stale file never blocks, and the kernel names the
// holder (/proc/locks); nothing is written into any file.
//
// Only a file that nobody without access to the port can open decides:
//   - a real port with a device (/dev/parportN): the flock is taken on the
//     open device itself, the descriptor the kernel's claim is made through
//     (see takeOn and ParportClaim). Whoever can open the device may drive
//     the port anyway;
//   - a real port reached only directly (no device): root's own file, mode
//     0600, in root's directory (see forDirectAccess); only root takes it,
//     as only root reaches the port;
//   - the simulated port: a private file of this user's, mode 0600.
#pragma once

#include "FileDescriptor.h"
#include "PortError.h"

#include <memory>
#include <string>

namespace portio {

class PortLock {
public:
    // Takes the lock on this user's file at `path`, made (mode 0600) when
    // missing, or throws PortError: InUse (with the holder's pid) when
    // another process holds it, Unavailable when the file cannot be opened,
    // or is a symbolic link, not a regular file, or another user's.
    explicit PortLock(std::string path);
    // Closing the file drops the lock. The file stays: removing it would let
    // a newcomer lock a fresh file while a waiter still holds the old one.
    ~PortLock() = default;
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    const std::string& path() const { return path_; }

    // Takes the lock on the open file `fd` (named `path` in messages): the
    // lock lasts as long as that open file, in this process and any it
    // forked. Throws PortError: InUse (Locked, with the holder's pid) when
    // another open file of it holds the lock, Unavailable when flock fails.
    // Refuses at once while the Tenvaro holding it runs; waits (up to two
    // seconds) only while the guard of one that has ended still holds it,
    // putting the port back.
    static void takeOn(int fd, const std::string& path);

    // The lock of a real port reached only directly, with no device to
    // claim, `name` (e.g. "tenvaro-378"): `directory`/name.lock, a file of
    // root's, mode 0600, opened read-write, in a directory only root
    // controls (made, mode 0755, when missing). Only root takes it: any
    // other process is refused before anything is made (Unavailable,
    // RootOnlyLock). Root makes the file when missing, and afresh when
    // something else sits at its name (a link, another user's file, the
    // world-readable file of older versions). Throws PortError: InUse when
    // another process holds it, Unavailable (saying why) when it cannot
    // be had.
    static std::unique_ptr<PortLock> forDirectAccess(const std::string& name, const std::string& directory);

    // Root's own directory for the direct-access locks, mode 0755: only root
    // can add a name there.
    static constexpr const char* kRootDirectory = "/run/tenvaro";
    // This user's private directory (see PrivateDirectory.h); throws
    // PortError (Unavailable) when there is none.
    static std::string privateDirectory();

private:
    PortLock(FileDescriptor fd, std::string path);

    std::string path_;
    FileDescriptor fd_;
};

} // namespace portio
