// This user's private directory: $XDG_RUNTIME_DIR when it is the user's
// own, else one in /tmp that nothing another user plants there can take
// from it, and that every program of the user finds again.
#include "PrivateDirectory.h"
#include "PortError.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr uid_t kOtherUser = 65534; // nobody

// XDG_RUNTIME_DIR as the test sets it, and back as it was afterwards.
class RuntimeVariable {
public:
    explicit RuntimeVariable(const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old;
        if (value)
            ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeVariable()
    {
        if (old_)
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> old_;
};

struct stat statusOf(const std::string& path)
{
    struct stat status = {};
    ::lstat(path.c_str(), &status);
    return status;
}

void expectPrivate(const std::string& path)
{
    const struct stat status = statusOf(path);
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
    EXPECT_EQ(status.st_uid, ::geteuid()) << path;
    EXPECT_EQ(status.st_mode & 07777, 0700u) << path;
}

// What someone put at /tmp/tenvaro-UID before this user's first start.
struct PlantCase {
    const char* name;
    std::function<void(const std::string& path, const TempDir& scratch)> plant;
    bool othersPlant; // the directory is taken from the user: a new one beside it
};

std::ostream& operator<<(std::ostream& out, const PlantCase& c) { return out << c.name; }

class InTmp : public ::testing::TestWithParam<PlantCase> {};

TEST_P(InTmp, IsTheUsersOwnAndTheSameForEveryProgram)
{
    if (GetParam().othersPlant && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant things as another user";
    TempDir scratch;
    const std::string tmp = scratch.file("tmp");
    fs::create_directory(tmp);
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    const std::string usual = tmp + "/tenvaro-" + std::to_string(::geteuid());
    GetParam().plant(usual, scratch);
    const struct stat planted = statusOf(usual);
    RuntimeVariable unset(std::nullopt);

    const std::string first = portio::privateDirectory(tmp);
    expectPrivate(first);
    EXPECT_EQ(first == usual, !GetParam().othersPlant) << first;
    EXPECT_EQ(portio::privateDirectory(tmp), first) << "another program of the user would look elsewhere";
    if (GetParam().othersPlant) {
        const struct stat after = statusOf(usual);
        EXPECT_EQ(after.st_ino, planted.st_ino) << "the planted thing was replaced";
        EXPECT_EQ(after.st_uid, planted.st_uid);
        EXPECT_EQ(after.st_mode, planted.st_mode) << "the planted thing was changed";
    }
}

void othersDirectory(const std::string& path, const TempDir&)
{
    fs::create_directory(path);
    ::chmod(path.c_str(), 0777);
    ::chown(path.c_str(), kOtherUser, kOtherUser);
}

INSTANTIATE_TEST_SUITE_P(Planted, InTmp,
                         ::testing::Values(PlantCase{"nothing", [](const std::string&, const TempDir&) {}, false},
                                           PlantCase{"own_directory_opened_up",
                                                     [](const std::string& path, const TempDir&) {
                                                         fs::create_directory(path);
                                                         ::chmod(path.c_str(), 0755);
                                                     },
                                                     false},
                                           PlantCase{"another_users_directory", othersDirectory, true},
                                           PlantCase{"another_users_fifo",
                                                     [](const std::string& path, const TempDir&) {
                                                         ::mkfifo(path.c_str(), 0666);
                                                         ::chown(path.c_str(), kOtherUser, kOtherUser);
                                                     },
                                                     true},
                                           PlantCase{"another_users_link_to_a_directory",
                                                     [](const std::string& path, const TempDir& scratch) {
                                                         fs::create_directory(scratch.file("elsewhere"));
                                                         ::chmod(scratch.file("elsewhere").c_str(), 0700);
                                                         fs::create_directory_symlink(scratch.file("elsewhere"), path);
                                                         ::lchown(path.c_str(), kOtherUser, kOtherUser);
                                                     },
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RuntimeCase {
    const char* name;
    uid_t owner; // 0: this user
    mode_t mode;
    bool used;
};

std::ostream& operator<<(std::ostream& out, const RuntimeCase& c) { return out << c.name; }

class RuntimeDirectory : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeDirectory, IsUsedOnlyWhenNoOneElseMayWriteIt)
{
    const RuntimeCase& c = GetParam();
    if (c.owner != 0 && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the directory to another user";
    TempDir scratch;
    const std::string runtime = scratch.file("runtime");
    const std::string tmp = scratch.file("tmp");
    fs::create_directory(runtime);
    fs::create_directory(tmp);
    ASSERT_EQ(::chmod(runtime.c_str(), c.mode), 0);
    if (c.owner != 0) {
        ASSERT_EQ(::chown(runtime.c_str(), c.owner, c.owner), 0);
    }
    RuntimeVariable set(runtime);
    EXPECT_EQ(portio::privateDirectory(tmp) == runtime, c.used);
}

INSTANTIATE_TEST_SUITE_P(Owners, RuntimeDirectory,
                         ::testing::Values(RuntimeCase{"own", 0, 0700, true},
                                           RuntimeCase{"own_readable_by_all", 0, 0755, true},
                                           RuntimeCase{"own_writable_by_its_group", 0, 0770, false},
                                           RuntimeCase{"another_users", kOtherUser, 0700, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateDirectory, NoWritableTemporaryDirectorySaysSo)
{
    RuntimeVariable unset(std::nullopt);
    try {
        portio::privateDirectory("/nonexistent-tmp");
        FAIL() << "found a private directory in a missing one";
    } catch (const portio::PortError& e) {
        EXPECT_EQ(e.facts().path.rfind("/nonexistent-tmp/tenvaro-", 0), 0u) << e.what();
    }
}

} // namespace
