// One Tenvaro per port: the lock refuses a second holder at once and names
// the first as the kernel knows it, is gone with its holder, waits only for
// the guard a holder that ended left, and never uses, writes or follows a
// file another user controls; a real port's shared lock is root's alone, so
// no other user can hold it against anyone.
#include "PortLock.h"

#include "LockHolder.h"

#include "Pipe.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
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

namespace {

using portio::PortError;
using portio::PortLock;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534; // nobody
constexpr uid_t kThirdUser = 65533;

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

// ---- A real port's shared lock, between users ----

class SharedLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as other users";
        // Laid out like /run/lock: root's, sticky, writable by all.
        shared_ = dir_.file("lock");
        own_ = dir_.file("own");
        fs::create_directory(shared_);
        fs::create_directory(own_);
        ::chmod(dir_.file("").c_str(), 0755);
        ::chmod(shared_.c_str(), 01777);
        ::chmod(own_.c_str(), 01777);
    }

    std::unique_ptr<PortLock> take() const { return PortLock::forRealPort("tenvaro-378", shared_, own_); }
    std::string sharedFile() const { return shared_ + "/tenvaro-378.lock"; }

    // As `uid`: 0 when refused naming `holder`, 1 when not refused, 2 when
    // refused naming another process.
    int refusalSeenBy(uid_t uid, pid_t holder) const
    {
        return runAs(uid, [&] {
            try {
                static std::unique_ptr<PortLock> lock;
                lock = take();
                return 1;
            } catch (const PortError& e) {
                if (e.kind() != PortError::Kind::InUse)
                    throw;
                return e.holder() == holder ? 0 : 2;
            }
        });
    }

    TempDir dir_;
    std::string shared_;
    std::string own_;
};

TEST_F(SharedLock, RootMakesItReadableToAllAndRefusesEveryUserNamingItsHolder)
{
    const auto lock = take();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->path(), sharedFile());
    EXPECT_TRUE(lock->shared());
    EXPECT_EQ(ownerOf(sharedFile()), 0u);
    EXPECT_EQ(modeOf(sharedFile()), 0644u);
    try {
        take();
        ADD_FAILURE() << "took the lock root holds";
    } catch (const PortError& e) {
        EXPECT_EQ(e.kind(), PortError::Kind::InUse) << e.what();
    }
    EXPECT_EQ(refusalSeenBy(kOtherUser, ::getpid()), 0);
}

TEST_F(SharedLock, AnotherUserWaitsWhileRootsGuardFinishesThenTakesItsOwn)
{
    LeftToAGuard left([&] { static auto lock = take(); }, std::chrono::milliseconds(300), true);
    EXPECT_EQ(refusalSeenBy(kOtherUser, 0), 1) << "refused while root's guard finished";
}

TEST_F(SharedLock, EveryUserTakesTheSameFileSoTheSecondIsRefusedWhoeverItIs)
{
    // Two users each allowed the port (the capability, ppdev) never drive
    // it at once, and root meets their lock as they meet root's.
    take().reset(); // made, then let go
    EXPECT_EQ(refusalSeenBy(kOtherUser, 0), 1);
    Child holder(kOtherUser, [&] {
        static std::unique_ptr<PortLock> lock;
        lock = take();
        return lock && lock->path() == sharedFile() && lock->shared() ? 0 : 1;
    });
    EXPECT_EQ(refusalSeenBy(kOtherUser, holder.pid()), 0) << "the same user's second one went on";
    EXPECT_EQ(refusalSeenBy(kThirdUser, holder.pid()), 0) << "another user's went on";
    try {
        take();
        ADD_FAILURE() << "root went on under a user's session";
    } catch (const PortError& e) {
        EXPECT_EQ(e.kind(), PortError::Kind::InUse) << e.what();
        EXPECT_EQ(e.holder(), holder.pid());
    }
    EXPECT_EQ(holder.release(), 0);
    EXPECT_EQ(modeOf(sharedFile()), 0644u) << "a user's lock changed root's file";
}

// No shared file (no tmpfiles.d entry, root never ran it): under ppdev a
// user falls back to a private lock, saying why; direct access is refused,
// since nothing else would keep another user's direct access off the port.
TEST_F(SharedLock, WithoutTheFileAUserFallsBackOnlyWhereAllowed)
{
    ::chmod(shared_.c_str(), 0755);
    const int seen = runAs(kOtherUser, [&] {
        try {
            PortLock::forRealPort("tenvaro-378", shared_, own_, PortLock::Fallback::None);
            return 1;
        } catch (const PortError& e) {
            if (e.kind() != PortError::Kind::Unavailable || e.problem() != PortError::Problem::NoSharedLock ||
                e.facts().path != sharedFile())
                return 2;
        }
        const auto lock = PortLock::forRealPort("tenvaro-378", shared_, own_, PortLock::Fallback::Private);
        const bool told = !lock->noSharedReason().empty();
        return !lock->shared() && lock->path() == own_ + "/tenvaro-378-65534.lock" && told ? 0 : 3;
    });
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(fs::exists(sharedFile())) << "a user made the shared lock";
}

// Another user got to the shared lock's name first.
struct SquatCase {
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const SquatCase& c) { return out << c.name; }

class SharedLockSquatted : public SharedLock, public ::testing::WithParamInterface<SquatCase> {};

TEST_P(SharedLockSquatted, NeitherKeepsAnyoneFromThePortNorChangesTheVictim)
{
    const std::string victim = dir_.file("victim");
    writeBytes(victim, {'k', 'e', 'e', 'p'});
    const std::string kind = GetParam().name;
    // The squatter holds whatever it planted, locked, for as long as the test runs.
    Child squatter(kOtherUser, [&] {
        if (kind == "link to a root file")
            return ::symlink(victim.c_str(), sharedFile().c_str()) == 0 ? 0 : 1;
        const int fd = ::open(sharedFile().c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 0 : 1;
    });
    ASSERT_EQ(ownerOf(sharedFile()), kOtherUser);

    EXPECT_EQ(refusalSeenBy(kThirdUser, 0), 1) << "a user was kept off the port";
    const auto lock = take();
    ASSERT_TRUE(lock) << "root was kept off the port";
    EXPECT_EQ(lock->path(), sharedFile());
    EXPECT_EQ(ownerOf(sharedFile()), 0u) << "root's lock is not a file of root's own";
    EXPECT_EQ(modeOf(sharedFile()), 0644u);
    EXPECT_EQ(fileText(victim), "keep");
    EXPECT_EQ(ownerOf(victim), 0u);
    EXPECT_EQ(refusalSeenBy(kThirdUser, ::getpid()), 0) << "root's new lock is not seen";
    EXPECT_EQ(squatter.release(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedLockSquatted,
                         ::testing::Values(SquatCase{"file held locked"}, SquatCase{"link to a root file"}),
                         [](const auto& info) { return testName(info.param.name); });

TEST_F(SharedLock, IsNeverMadeInADirectoryAnotherUserControls)
{
    ASSERT_EQ(::chown(shared_.c_str(), kOtherUser, kOtherUser), 0);
    ::chmod(shared_.c_str(), 0755);
    const auto lock = take();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->path(), own_ + "/tenvaro-378-0.lock");
    EXPECT_FALSE(fs::exists(sharedFile()));
}

TEST_F(SharedLock, RootMakesItsOwnDirectoryForItWhenMissing)
{
    const std::string run = dir_.file("run-tenvaro"); // as /run/tenvaro on a fresh boot
    const auto lock = PortLock::forRealPort("tenvaro-378", run, own_);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->path(), run + "/tenvaro-378.lock");
    EXPECT_EQ(ownerOf(run), 0u);
    EXPECT_EQ(modeOf(run) & 022, 0u) << "others may add names beside root's lock";
    const int seen = runAs(kOtherUser, [&] {
        try {
            static std::unique_ptr<PortLock> theirs;
            theirs = PortLock::forRealPort("tenvaro-378", run, own_);
            return 1;
        } catch (const PortError& e) {
            if (e.kind() != PortError::Kind::InUse)
                throw;
            return e.holder() == ::getppid() ? 0 : 2;
        }
    });
    EXPECT_EQ(seen, 0) << "another user did not see root's lock there";
}

// Another user made a directory at the lock's name in a world-writable
// directory, where root cannot remove it: root still takes a lock, and a
// second root Tenvaro is refused.
TEST_F(SharedLock, ADirectoryPlantedAtItsNameNeverLeavesRootWithoutALock)
{
    ASSERT_EQ(runAs(kOtherUser,
                    [&] {
                        return ::mkdir(sharedFile().c_str(), 0755) == 0 &&
                                       ::mkdir((sharedFile() + "/keep").c_str(), 0755) == 0
                                   ? 0
                                   : 1;
                    }),
              0);
    const auto lock = take();
    ASSERT_TRUE(lock) << "root went on without a lock";
    EXPECT_EQ(lock->path(), own_ + "/tenvaro-378-0.lock");
    try {
        take();
        FAIL() << "a second root Tenvaro took the port";
    } catch (const PortError& e) {
        if (e.kind() != PortError::Kind::InUse)
            throw;
        EXPECT_EQ(e.holder(), ::getpid());
    }
}

TEST_F(SharedLock, NoLockAtAllIsAnErrorNeverANullLock)
{
    ASSERT_EQ(::chown(shared_.c_str(), kOtherUser, kOtherUser), 0);
    try {
        const auto lock = PortLock::forRealPort("tenvaro-378", shared_, "/nonexistent-dir");
        FAIL() << (lock ? "locked " + lock->path() : std::string("went on without a lock"));
    } catch (const PortError& e) {
        ASSERT_NE(e.kind(), PortError::Kind::InUse) << "reported as in use";
        EXPECT_EQ(e.facts().path, "/nonexistent-dir/tenvaro-378-0.lock") << e.what();
    }
}

} // namespace
