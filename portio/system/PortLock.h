// Keeps a second Tenvaro off a port the first one is driving.
//
// An exclusive flock on a lock file per port. The kernel drops the lock when
// the last process holding its file ends, however it ends (the one that took
// it, and the guard process it forked), so a stale file never blocks, and the
// kernel names the holder; nothing is written into the file.
//
// Lock files are private: this user's own, mode 0600, so only this user (and
// root) can hold one, and one another user made or links elsewhere is never
// used. The one exception is a real port's shared lock (see forRealPort).
// A real port is never driven without its lock.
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
    // another process holds it, Unavailable when the file cannot be opened, or is a symbolic
    // link, not a regular file, or another user's. Refuses at once while the
    // Tenvaro holding it runs; waits (up to two seconds) only while the guard
    // of one that has ended still holds it, putting the port back.
    explicit PortLock(std::string path);
    // Closing the file drops the lock. The file stays: removing it would let
    // a newcomer lock a fresh file while a waiter still holds the old one.
    ~PortLock() = default;
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    const std::string& path() const { return path_; }

    // The lock of a real port, `name` (e.g. "tenvaro-378"):
    // - root takes the shared lock, `sharedDirectory`/name.lock, a file of
    //   root's with mode 0600, made only in a directory root controls (made
    //   by root when missing; and the file made afresh when something else
    //   sits at its name). Only root's processes can hold it, so every
    //   user's Tenvaro may trust its holder. Where the directory is not
    //   root's to control, root takes a private lock as any user does.
    // - any other user is refused while the shared lock is held, and takes a
    //   private lock, `privateDirectory`/name-UID.lock (an empty
    //   `privateDirectory` stands for PortLock::privateDirectory()).
    // Never without a lock: throws PortError: InUse when another process holds it,
    // Unavailable (saying how to fix it) when no lock can be had.
    static std::unique_ptr<PortLock> forRealPort(const std::string& name, const std::string& sharedDirectory,
                                                 const std::string& privateDirectory);

    // Root's own directory for the shared locks, which root makes with mode
    // 0755: only root can add a name there, so no other user can plant
    // anything at a lock's name, as one could in the world-writable
    // /run/lock.
    static constexpr const char* kSharedDirectory = "/run/tenvaro";
    // This user's private directory (see PrivateDirectory.h); throws
    // PortError (Unavailable) when there is none.
    static std::string privateDirectory();

private:
    PortLock(FileDescriptor fd, std::string path);
    void lock();

    std::string path_;
    FileDescriptor fd_;
};

} // namespace portio
