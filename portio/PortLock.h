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
#pragma once

#include "FileDescriptor.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace portio {

class PortLock {
public:
    // The port is held by another process.
    struct InUse : std::runtime_error {
        InUse(const std::string& message, long holder)
            : std::runtime_error(message)
            , pid(holder)
        {
        }
        long pid; // 0 when the kernel does not say
    };

    // Takes the lock on this user's file at `path`, made (mode 0600) when
    // missing, or throws: InUse when another process holds it,
    // std::runtime_error when the file cannot be opened, or is a symbolic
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
    //   root's with mode 0600, made only in a directory root controls (and
    //   made afresh when something else sits at its name). Only root's
    //   processes can hold it, so every user's Tenvaro may trust its holder.
    // - any other user is refused while the shared lock is held, and takes a
    //   private lock, `privateDirectory`/name-UID.lock.
    // Throws InUse only: a lock file this user cannot have (another user's
    // file at its name) is no reason to keep off a port the user may use;
    // then the result is null, and the kernel's claim on the port decides.
    static std::unique_ptr<PortLock> forRealPort(const std::string& name, const std::string& sharedDirectory,
                                                 const std::string& privateDirectory);

    static constexpr const char* kSharedDirectory = "/run/lock";
    // $XDG_RUNTIME_DIR (this user's own), else /tmp.
    static std::string privateDirectory();

private:
    PortLock(FileDescriptor fd, std::string path);
    void lock();

    std::string path_;
    FileDescriptor fd_;
};

} // namespace portio
