// flock on a per-port file; the holder's pid comes from the kernel.
#include "PortLock.h"

#include "LockHolder.h"
#include "PortError.h"
#include "PortMessages.h"
#include "PrivateDirectory.h"
#include "RegularFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace portio {
namespace {

constexpr mode_t kLockMode = 0600;
constexpr const char* kWhat = "the lock file";
// Root's lock, in a directory only root controls: opening never blocks (a
// FIFO at the name), never follows a link, and never makes a terminal ours.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

// Only root can add or replace a root file's name in such a directory.
bool rootControls(const struct stat& directory)
{
    return S_ISDIR(directory.st_mode) && directory.st_uid == 0 &&
           ((directory.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (directory.st_mode & S_ISVTX) != 0);
}

// Root's lock as only root may have made it: a second name would be a hard
// link of somebody's.
bool isRootsLock(const struct stat& file)
{
    return S_ISREG(file.st_mode) && file.st_uid == 0 && (file.st_mode & 07777) == kLockMode && file.st_nlink == 1;
}

// A lock still held after the Tenvaro that took it has ended is held by the
// guard process it left, which is putting the port back and lets go within
// moments: that is waited for, up to kGuardFinishes, where a Tenvaro still
// running is refused at once. So is a lock whose taker the kernel does not
// name (another pid namespace, or /proc/locks unreadable): it may be either.
constexpr auto kGuardFinishes = std::chrono::seconds(2);
// flock has no time limit of its own.
constexpr auto kGuardCheck = std::chrono::milliseconds(5);

bool takerStillRuns(std::optional<long> pid) { return pid && *pid > 0 && !processEnded(*pid); }

// True once `free` says so, within kGuardFinishes.
bool waitForGuard(const std::function<bool()>& free)
{
    const auto deadline = std::chrono::steady_clock::now() + kGuardFinishes;
    while (!free()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kGuardCheck);
    }
    return true;
}

PortFacts lockFacts(const std::string& path, long pid = 0)
{
    PortFacts facts;
    facts.what = kWhat;
    facts.path = path;
    facts.holderPid = pid;
    return facts;
}

[[noreturn]] void lockedBy(const std::string& path, long pid)
{
    throw PortError(PortError::Kind::InUse, PortError::Problem::Locked, lockFacts(path, pid));
}

// Root's lock file in `directory`, or none (errno set) when it cannot be
// made.
FileDescriptor openRootsLock(int directory, const std::string& name)
{
    // Two of root's Tenvaros starting at once may both find no file: the one
    // whose creation loses opens the winner's file on the next round, and
    // its lock is then refused, instead of both going on without it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileDescriptor fd(::openat(directory, name.c_str(), kOpenFlags));
        struct stat file = {};
        if (fd && ::fstat(fd.get(), &file) == 0 && isRootsLock(file))
            return fd;
        if (fd || errno == ELOOP) {
            // A link, another user's file, or one of another mode (0644,
            // the shared lock of older versions): it goes, and a new file
            // takes its name.
            fd.reset();
            ::unlinkat(directory, name.c_str(), 0);
        }
        if (FileDescriptor made(::openat(directory, name.c_str(), kCreateFlags, kLockMode)); made) {
            ::fchmod(made.get(), kLockMode); // whatever root's umask did
            return made;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace

PortLock::PortLock(std::string path)
    : path_(std::move(path))
    // Found and made as every file the user names is: a regular file of
    // this user's, never through a link someone else planted; private from
    // the start, so nobody else can open it to hold the lock.
    , fd_(openFound(findRegularFile(path_, kWhat, Links::Refuse, true, kLockMode), O_RDONLY, kWhat, path_))
{
    struct stat file = {};
    if (::fstat(fd_.get(), &file) != 0) {
        const int error = errno;
        throw PortError::systemCall(PortError::Kind::Unavailable, "examine", lockFacts(path_), error);
    }
    if ((file.st_mode & 07777) != kLockMode)
        ::fchmod(fd_.get(), kLockMode); // made by an older version, open to all
    takeOn(fd_.get(), path_);
}

// When takeOn throws, the file closes with the object.
PortLock::PortLock(FileDescriptor fd, std::string path)
    : path_(std::move(path))
    , fd_(std::move(fd))
{
    takeOn(fd_.get(), path_);
}

void PortLock::takeOn(int fd, const std::string& path)
{
    const auto take = [fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; };
    if (take())
        return;
    const int error = errno;
    struct stat file = {};
    const std::optional<long> pid = ::fstat(fd, &file) == 0 ? lockHolder(file.st_dev, file.st_ino) : std::nullopt;
    if (error != EWOULDBLOCK)
        throw PortError::systemCall(PortError::Kind::Unavailable, "lock", lockFacts(path), error);
    if (!takerStillRuns(pid) && waitForGuard(take))
        return;
    lockedBy(path, pid.value_or(0));
}

std::unique_ptr<PortLock> PortLock::forDirectAccess(const std::string& name, const std::string& directory)
{
    const std::string path = directory + "/" + name + ".lock";
    // Refused before anything is made: only root reaches such a port.
    if (::geteuid() != 0)
        throw PortError(PortError::Kind::Unavailable, PortError::Problem::RootOnlyLock, lockFacts(path));
    ::mkdir(directory.c_str(), 0755); // root's from the start; kept when it is there
    const FileDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
        const int error = errno;
        throw PortError::systemCall(PortError::Kind::Unavailable, "open", lockFacts(directory), error);
    }
    struct stat status = {};
    if (::fstat(opened.get(), &status) != 0 || !rootControls(status)) {
        PortFacts facts = lockFacts(directory);
        facts.what = "the lock directory";
        throw PortError(PortError::Kind::Unavailable, PortError::Problem::LockDirectoryNotRoots, facts);
    }
    FileDescriptor fd = openRootsLock(opened.get(), name + ".lock");
    if (!fd) {
        const int error = errno;
        throw PortError::systemCall(PortError::Kind::Unavailable, "create", lockFacts(path), error);
    }
    return std::unique_ptr<PortLock>(new PortLock(std::move(fd), path));
}

std::string PortLock::privateDirectory() { return portio::privateDirectory(); }

} // namespace portio
