// Keeps a second Tenvaro off a port the first one is driving.
//
// An exclusive flock on a lock file per port. The kernel drops the lock when
// the last process holding its file ends, however it ends (the one that took
// it, and the guard process it forked), so a stale file never blocks, and the
// kernel names the holder; nothing is written into the file.
//
// Lock files are private: this user's own, mode 0600, so only this user (and
// root) can hold one, and one another user made or links elsewhere is never
// used. The one exception is a real port's shared lock (see forRealPort),
// which every user meets. A real port is never driven without its lock.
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
    // Whether this is a real port's shared lock, the one every user meets,
    // rather than a private one.
    bool shared() const { return shared_; }
    // For a private lock forRealPort fell back to: why the shared lock could
    // not be had, and how to get it.
    const std::string& noSharedReason() const { return noSharedReason_; }

    // Whether a real port may be driven under a private lock when its
    // shared lock cannot be had: only where something else keeps other
    // users off the port (ppdev's exclusive claim), never for direct access.
    enum class Fallback { Private, None };

    // The lock of a real port, `name` (e.g. "tenvaro-378"): the shared lock,
    // `sharedDirectory`/name.lock, which root, sudo, capability and ppdev
    // users all take, so two programs never drive one port, whoever starts
    // them. It is a file of root's, mode 0644, in a directory only root
    // controls (the package's tmpfiles.d entry makes the standard ports'
    // at boot; root makes the directory and the file when missing, and the
    // file afresh when something else sits at its name): nobody else can
    // plant anything there, and anyone may open it read-only and flock it.
    // Where it cannot be had (no such file, a directory not root's),
    // `fallback` decides: a private lock, `privateDirectory`/name-UID.lock
    // (an empty `privateDirectory` stands for PortLock::privateDirectory()),
    // or a refusal saying how to get the shared one.
    // Never without a lock: throws PortError: InUse when another process holds it,
    // Unavailable (saying how to fix it) when no lock can be had.
    static std::unique_ptr<PortLock> forRealPort(const std::string& name, const std::string& sharedDirectory,
                                                 const std::string& privateDirectory,
                                                 Fallback fallback = Fallback::Private);

    // Root's own directory for the shared locks, mode 0755: only root can
    // add a name there, so no other user can plant anything at a lock's
    // name, as one could in the world-writable /run/lock.
    static constexpr const char* kSharedDirectory = "/run/tenvaro";
    // This user's private directory (see PrivateDirectory.h); throws
    // PortError (Unavailable) when there is none.
    static std::string privateDirectory();

private:
    PortLock(FileDescriptor fd, std::string path);
    void lock();

    std::string path_;
    FileDescriptor fd_;
    bool shared_ = false;
    std::string noSharedReason_;
};

} // namespace portio
