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
// The shared lock: anyone may open it to lock it, nobody but root write it.
constexpr mode_t kSharedMode = 0644;
constexpr const char* kWhat = "the lock file";
// The shared lock, in a directory only root controls: opening never
// blocks (a FIFO at the name), never follows a link, and never makes a
// terminal ours.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kCreateFlags = O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Only root can add or replace a root file's name in such a directory.
bool rootControls(const struct stat& directory)
{
    return S_ISDIR(directory.st_mode) && directory.st_uid == 0 &&
           ((directory.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (directory.st_mode & S_ISVTX) != 0);
}

// The shared lock as only root may have made it: a second name would be a
// hard link of somebody's.
bool isSharedLock(const struct stat& file)
{
    return S_ISREG(file.st_mode) && file.st_uid == 0 && (file.st_mode & 07777) == kSharedMode && file.st_nlink == 1;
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

// Root's side: the shared lock's descriptor, or none when the directory is
// not root's to control or the file cannot be made.
FileDescriptor openShared(int directory, const std::string& name)
{
    // Two of root's Tenvaros starting at once may both find no file: the one
    // whose creation loses opens the winner's file on the next round, and
    // its lock is then refused, instead of both going on without it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileDescriptor fd(::openat(directory, name.c_str(), kOpenFlags));
        struct stat file = {};
        if (fd && ::fstat(fd.get(), &file) == 0 && isSharedLock(file))
            return fd;
        if (fd || errno == ELOOP) {
            // A link, another user's file, or one of another mode (0600,
            // left by an older version): it goes, and a new file takes its
            // name.
            fd.reset();
            ::unlinkat(directory, name.c_str(), 0);
        }
        if (FileDescriptor made(::openat(directory, name.c_str(), kCreateFlags, kSharedMode)); made) {
            ::fchmod(made.get(), kSharedMode); // whatever root's umask took away
            return made;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Everyone else's side: the file root made, or none.
FileDescriptor openSharedAsUser(int directory, const std::string& name)
{
    FileDescriptor fd(::openat(directory, name.c_str(), kOpenFlags));
    struct stat file = {};
    if (fd && ::fstat(fd.get(), &file) == 0 && isSharedLock(file))
        return fd;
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
    lock();
}

PortLock::PortLock(FileDescriptor fd, std::string path)
    : path_(std::move(path))
    , fd_(std::move(fd))
    , shared_(true)
{
    lock();
}

// Only from a constructor: when it throws, the file closes with the object.
void PortLock::lock()
{
    const auto take = [this] { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; };
    if (take())
        return;
    const int error = errno;
    struct stat file = {};
    const std::optional<long> pid =
        ::fstat(fd_.get(), &file) == 0 ? lockHolder(file.st_dev, file.st_ino) : std::nullopt;
    if (error != EWOULDBLOCK)
        throw PortError::systemCall(PortError::Kind::Unavailable, "lock", lockFacts(path_), error);
    if (!takerStillRuns(pid) && waitForGuard(take))
        return;
    lockedBy(path_, pid.value_or(0));
}

std::unique_ptr<PortLock> PortLock::forRealPort(const std::string& name, const std::string& sharedDirectory,
                                                const std::string& privateDirectory, Fallback fallback)
{
    const std::string sharedName = name + ".lock";
    const std::string sharedPath = sharedDirectory + "/" + sharedName;
    if (::geteuid() == 0)
        ::mkdir(sharedDirectory.c_str(), 0755); // root's from the start; kept when it is there
    const FileDescriptor directory(::open(sharedDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (directory && ::fstat(directory.get(), &status) == 0 && rootControls(status)) {
        FileDescriptor fd =
            ::geteuid() == 0 ? openShared(directory.get(), sharedName) : openSharedAsUser(directory.get(), sharedName);
        if (fd) {
            try {
                return std::unique_ptr<PortLock>(new PortLock(std::move(fd), sharedPath));
            } catch (const PortError& e) {
                if (e.kind() == PortError::Kind::InUse)
                    throw;
                // flock itself failed (no lock memory, say): what is left is
                // what is left without the file.
            }
        }
    }
    if (fallback == Fallback::None) {
        PortFacts facts;
        facts.path = sharedPath;
        throw PortError(PortError::Kind::Unavailable, PortError::Problem::NoSharedLock, facts);
    }
    const std::string own = privateDirectory.empty() ? PortLock::privateDirectory() : privateDirectory;
    auto lock = std::make_unique<PortLock>(own + "/" + name + "-" + std::to_string(::geteuid()) + ".lock");
    lock->noSharedReason_ = noSharedLockReason(sharedPath);
    return lock;
}

std::string PortLock::privateDirectory() { return portio::privateDirectory(); }

} // namespace portio
