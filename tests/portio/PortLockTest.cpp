// One Tenvaro per port: the lock refuses a second holder at once and names
// the first as the kernel knows it, is gone with its holder, waits only for
// the guard a holder that ended left, and never uses, writes or follows a
// file another user controls; a real port is locked on its open device, or,
// where it has none, in a file of root's that no other user can open, so no
// user without access to the port can hold it against anyone.
#include "PortLock.h"

#include "LockHolder.h"

#include "Pipe.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using portio::PortError;
using portio::PortLock;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534; // nobody

// A row's words as a test name.
std::string testName(std::string words)
{
    for (char& c : words)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return words;
}

long refusedHolder(const std::string& path)
{
    try {
        PortLock second(path);
    } catch (const PortError& e) {
        if (e.kind() != PortError::Kind::InUse)
            throw;
        return e.holder();
    }
    return -1;
}

mode_t modeOf(const std::string& path)
{
    struct stat status = {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

uid_t ownerOf(const std::string& path)
{
    struct stat status = {};
    ::lstat(path.c_str(), &status);
    return status.st_uid;
}

void becomeUser(uid_t uid)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
        ::_exit(100);
}

// A process running `body` (as `uid` unless that is -1) until released; the
// body's result is its exit code, which release() hands back.
class Child {
public:
    Child(uid_t uid, const std::function<int()>& body)
    {
        Pipe ready, release;
        pid_ = ::fork();
        if (pid_ == 0) {
            ready.read.reset();
            release.write.reset();
            if (uid != uid_t(-1))
                becomeUser(uid);
            const int code = body();
            char byte = 1;
            (void)!::write(ready.write.get(), &byte, 1);
            (void)!::read(release.read.get(), &byte, 1);
            ::_exit(code);
        }
        ready.write.reset();
        release.read.reset();
        char byte = 0;
        (void)!::read(ready.read.get(), &byte, 1);
        release_ = std::move(release.write);
    }
    ~Child() { release(); }

    pid_t pid() const { return pid_; }
    int release()
    {
        if (release_) {
            release_.reset(); // the child's read ends
            int status = 0;
            ::waitpid(pid_, &status, 0);
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 200;
        }
        return code_;
    }

private:
    pid_t pid_ = -1;
    portio::FileDescriptor release_;
    int code_ = -1;
};

// `body` run as another user to its end; its exit code.
int runAs(uid_t uid, const std::function<int()>& body)
{
    Child child(uid, body);
    return child.release();
}

TEST(PortLock, ASecondHolderInTheSameProcessIsRefusedNamingTheFirst)
{
    TempDir dir;
    const std::string path = dir.file("port.lock");
    {
        PortLock first(path);
        EXPECT_EQ(refusedHolder(path), ::getpid());
    }
    EXPECT_EQ(refusedHolder(path), -1) << "the lock outlived its holder";
}

TEST(PortLock, IsAFileOfThisUserOnlyWithNothingWrittenInside)
{
    TempDir dir;
    const std::string path = dir.file("port.lock");
    const mode_t previous = ::umask(0);
    {
        PortLock lock(path);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(ownerOf(path), ::geteuid());
        EXPECT_EQ(fileText(path), "");
    }
    ::umask(previous);

    // One an older version left open to everyone becomes private.
    const std::string old = dir.file("old.lock");
    writeBytes(old, {'1', '\n'});
    ::chmod(old.c_str(), 0666);
    PortLock lock(old);
    EXPECT_EQ(modeOf(old), 0600u);
    EXPECT_EQ(fileText(old), "1\n");
}

TEST(PortLock, AnotherProcessHoldingItIsNamedByTheKernelNotByTheFilesText)
{
    TempDir dir;
    const std::string path = dir.file("port.lock");
    {
        Child holder(uid_t(-1), [&] {
            static std::unique_ptr<PortLock> held;
            held = std::make_unique<PortLock>(path);
            return 0;
        });
        // Whoever can write the file could put any process id into it.
        writeBytes(path, {'1', '\n'});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(refusedHolder(path), holder.pid());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    EXPECT_EQ(refusedHolder(path), -1) << "the lock outlived the process that held it";
}

TEST(PortLock, AFileLeftByAKilledHolderDoesNotBlockAndIsNotWritten)
{
    TempDir dir;
    const std::string path = dir.file("port.lock");
    writeBytes(path, {'9', '9', '9', '9', '9', '9', '9', '\n'});
    PortLock lock(path);
    EXPECT_EQ(fileText(path), "9999999\n");
}

// A process that took a lock (`take`) and ended, leaving a child of its (its
// guard) holding the lock's file for `holdFor` more. The taker is collected
// at once, or left a zombie, as a killed Tenvaro is until its parent collects
// it.
class LeftToAGuard {
public:
    LeftToAGuard(const std::function<void()>& take, std::chrono::milliseconds holdFor, bool collected)
    {
        Pipe guardPid;
        taker_ = ::fork();
        if (taker_ == 0) {
            take();
            const pid_t guard = ::fork();
            if (guard == 0) {
                ::usleep(useconds_t(holdFor.count()) * 1000);
                ::_exit(0);
            }
            (void)!::write(guardPid.write.get(), &guard, sizeof guard);
            ::_exit(0);
        }
        guardPid.write.reset();
        (void)!::read(guardPid.read.get(), &guard_, sizeof guard_);
        siginfo_t info{};
        ::waitid(P_PID, id_t(taker_), &info, WEXITED | (collected ? 0 : WNOWAIT));
    }
    ~LeftToAGuard()
    {
        ::kill(guard_, SIGKILL);
        ::waitpid(taker_, nullptr, 0); // the zombie, if it was left one
    }

    pid_t taker() const { return taker_; }
    pid_t guard() const { return guard_; }

private:
    pid_t taker_ = -1;
    pid_t guard_ = -1;
};

// Taken and held, for a LeftToAGuard.
void holdLock(const std::string& path)
{
    static std::unique_ptr<PortLock> lock;
    lock = std::make_unique<PortLock>(path);
}

class ALockLeftToAGuard : public ::testing::TestWithParam<bool> {};

TEST_P(ALockLeftToAGuard, IsWaitedForAndTakenOnceTheGuardLetsGo)
{
    TempDir dir;
    const std::string path = dir.file("port.lock");
    LeftToAGuard left([&] { holdLock(path); }, std::chrono::milliseconds(300), GetParam());
    ASSERT_TRUE(portio::processEnded(left.taker()));
    ASSERT_FALSE(portio::processEnded(left.guard()));
    try {
        PortLock lock(path);
        EXPECT_TRUE(portio::processEnded(left.guard())) << "taken while the guard still held it";
    } catch (const PortError& e) {
        if (e.kind() != PortError::Kind::InUse)
            throw;
        FAIL() << "refused while a guard finished: " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Taker, ALockLeftToAGuard, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "collected" : "a_zombie"; });

TEST(PortLock, AGuardThatNeverLetsGoIsWaitedForTwoSecondsThenRefusedNamingTheTaker)
{
    TempDir dir;
    const std::string path = dir.file("port.lock");
    LeftToAGuard left([&] { holdLock(path); }, std::chrono::milliseconds(30000), true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(refusedHolder(path), left.taker());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(PortLock, AnUnusableDirectoryIsAnErrorNotARefusal)
{
    try {
        PortLock lock("/nonexistent-dir/port.lock");
        FAIL() << "locked a file in a missing directory";
    } catch (const PortError& e) {
        ASSERT_NE(e.kind(), PortError::Kind::InUse) << "reported as in use";
        EXPECT_EQ(e.facts().path, "/nonexistent-dir/port.lock") << e.what();
    }
}

// What may sit at a private lock's name instead of this user's file.
struct ForeignCase {
    const char* name;
    std::optional<PortError::Problem> problem; // none: whichever way the link is refused
    bool needsRoot;                            // to give a file to another user
};

std::ostream& operator<<(std::ostream& out, const ForeignCase& c) { return out << c.name; }

class ForeignFile : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFile, IsRefusedAtOnceAndLeftAsItWas)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const std::string path = dir.file("port.lock");
    const std::string victim = dir.file("victim");
    writeBytes(victim, {'k', 'e', 'e', 'p'});
    const std::string kind = GetParam().name;
    if (kind == "link")
        fs::create_symlink(victim, path);
    else if (kind == "dangling link")
        fs::create_symlink(dir.file("nowhere"), path);
    else if (kind == "directory")
        fs::create_directory(path);
    else if (kind == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (kind == "another user's file") {
        fs::copy_file(victim, path);
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        PortLock lock(path);
        FAIL() << "took a lock on " << kind;
    } catch (const PortError& e) {
        ASSERT_NE(e.kind(), PortError::Kind::InUse) << "reported as in use";
        EXPECT_EQ(e.facts().path, path) << e.what();
        if (GetParam().problem) {
            EXPECT_EQ(e.problem(), *GetParam().problem) << e.what();
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(fileText(victim), "keep");
    EXPECT_FALSE(fs::exists(dir.file("nowhere"))) << "created a file through a link";
    if (kind == "another user's file") {
        EXPECT_EQ(fileText(path), "keep");
        EXPECT_EQ(ownerOf(path), kOtherUser);
        EXPECT_EQ(modeOf(path), 0644u) << "changed another user's file";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForeignFile,
                         ::testing::Values(ForeignCase{"link", std::nullopt, false},
                                           ForeignCase{"dangling link", std::nullopt, false},
                                           ForeignCase{"directory", PortError::Problem::NotRegularFile, false},
                                           ForeignCase{"fifo", PortError::Problem::NotRegularFile, false},
                                           ForeignCase{"another user's file", PortError::Problem::OthersFile, true}),
                         [](const auto& info) { return testName(info.param.name); });

// ---- The lock on an open device: what ppdev and direct access take ----

// A FIFO stands in for /dev/parportN: it opens read-write at once, and the
// lock is on the open file, whichever file it is.
class OpenFileLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkfifo(device_.c_str(), 0600), 0); }

    portio::FileDescriptor open() const { return portio::FileDescriptor(::open(device_.c_str(), O_RDWR | O_CLOEXEC)); }

    // The holder a second open file is refused naming; -1 when not refused.
    long refusedOn() const
    {
        const portio::FileDescriptor fd = open();
        try {
            PortLock::takeOn(fd.get(), device_);
        } catch (const PortError& e) {
            if (e.kind() != PortError::Kind::InUse)
                throw;
            EXPECT_NE(std::string(e.what()).find(device_), std::string::npos) << e.what();
            return e.holder();
        }
        return -1;
    }

    TempDir dir_;
    std::string device_ = dir_.file("parport0");
};

TEST_F(OpenFileLock, ASecondOpenFileIsRefusedNamingTheHolderFromProcLocks)
{
    Child holder(uid_t(-1), [&] {
        static portio::FileDescriptor held;
        held = open();
        PortLock::takeOn(held.get(), device_);
        return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(refusedOn(), holder.pid());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(holder.release(), 0);
    EXPECT_EQ(refusedOn(), -1) << "the lock outlived its open file";
}

TEST_F(OpenFileLock, IsSharedWithAForkedGuardAndWaitedForWhileItFinishes)
{
    // The taker ends; its guard keeps the same open file (and the claim made
    // through it) for a moment, putting the port back.
    LeftToAGuard left(
        [&] {
            static portio::FileDescriptor held;
            held = open();
            PortLock::takeOn(held.get(), device_);
        },
        std::chrono::milliseconds(300), true);
    EXPECT_EQ(refusedOn(), -1) << "refused while the guard finished";
}

TEST_F(OpenFileLock, TakesNoFileOfItsOwn)
{
    {
        const portio::FileDescriptor fd = open();
        PortLock::takeOn(fd.get(), device_);
        EXPECT_EQ(refusedOn(), ::getpid());
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.file("")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"parport0"});
}

// ---- Root's lock, for a real port reached only directly (no device) ----

class RootOnlyLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(dir_.file("").c_str(), 0755);
        run_ = dir_.file("run-tenvaro"); // as /run/tenvaro
    }

    std::unique_ptr<PortLock> take() const { return PortLock::forDirectAccess("tenvaro-378", run_); }
    std::string lockFile() const { return run_ + "/tenvaro-378.lock"; }

    // As `uid`, or as this user when it is not root: 0 when refused as not
    // root, with nothing made; 1 when not refused; 2 when refused otherwise.
    int nonRootSees(uid_t uid) const
    {
        const auto attempt = [&] {
            try {
                static std::unique_ptr<PortLock> lock;
                lock = take();
                return 1;
            } catch (const PortError& e) {
                return e.kind() == PortError::Kind::Unavailable && e.problem() == PortError::Problem::RootOnlyLock &&
                               e.facts().path == lockFile()
                           ? 0
                           : 2;
            }
        };
        return ::geteuid() == 0 ? runAs(uid, attempt) : attempt();
    }

    TempDir dir_;
    std::string run_;
};

TEST_F(RootOnlyLock, IsRefusedToEveryoneButRootAndNothingIsMade)
{
    EXPECT_EQ(nonRootSees(kOtherUser), 0);
    EXPECT_FALSE(fs::exists(run_)) << "a refused process made the directory";
    if (::geteuid() != 0)
        return;
    take().reset();
    ASSERT_TRUE(fs::exists(lockFile()));
    EXPECT_EQ(nonRootSees(kOtherUser), 0) << "a user took root's lock once it was there";
}

TEST_F(RootOnlyLock, IsRootsFileOfMode0600ThatNoOtherUserCanOpen)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const mode_t previous = ::umask(0);
    const auto lock = take();
    ::umask(previous);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->path(), lockFile());
    EXPECT_EQ(ownerOf(lockFile()), 0u);
    EXPECT_EQ(modeOf(lockFile()), 0600u);
    EXPECT_EQ(ownerOf(run_), 0u);
    EXPECT_EQ(modeOf(run_), 0755u);
    // What a user did to the world-readable lock of older versions.
    EXPECT_EQ(runAs(kOtherUser, [&] { return ::open(lockFile().c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; }),
              0);
    try {
        take();
        ADD_FAILURE() << "a second root Tenvaro took the port";
    } catch (const PortError& e) {
        EXPECT_EQ(e.kind(), PortError::Kind::InUse) << e.what();
        EXPECT_EQ(e.holder(), ::getpid());
    }
}

TEST_F(RootOnlyLock, TheWorldReadableFileOfOlderVersionsHeldByAUserKeepsNobodyOff)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user";
    fs::create_directory(run_);
    ::chmod(run_.c_str(), 0755);
    writeBytes(lockFile(), {});
    ::chmod(lockFile().c_str(), 0644);
    Child squatter(kOtherUser, [&] {
        const int fd = ::open(lockFile().c_str(), O_RDONLY);
        return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 0 : 1;
    });
    const auto lock = take();
    ASSERT_TRUE(lock) << "a user's flock kept root off the port";
    EXPECT_EQ(modeOf(lockFile()), 0600u);
    EXPECT_EQ(ownerOf(lockFile()), 0u);
    EXPECT_EQ(squatter.release(), 0);
}

TEST_F(RootOnlyLock, IsNeverMadeInADirectoryAnotherUserControls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    fs::create_directory(run_);
    ASSERT_EQ(::chown(run_.c_str(), kOtherUser, kOtherUser), 0);
    try {
        const auto lock = take();
        FAIL() << "locked " << lock->path();
    } catch (const PortError& e) {
        EXPECT_EQ(e.problem(), PortError::Problem::LockDirectoryNotRoots) << e.what();
    }
    EXPECT_FALSE(fs::exists(lockFile()));
}

} // namespace
