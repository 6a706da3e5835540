// Choosing the backend from the environment, and refusing bad values before
// the port is touched; giving borrowed root up before any file the user
// names is opened.
#include "BackendSelector.h"

#include "FakeEnvironment.h"
#include "FakeParportTree.h"
#include "PrivilegeDrop.h"
#include "SelectionOutcome.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Env = FakeEnvironment;

TEST(BackendSelector, SimWithTraceReachesTheFileAndTracesEachCall)
{
    TempDir dir;
    Env env{{{"TENVARO_PORTIO", "sim"},
             {"TENVARO_PORTIO_SIM", dir.file("port")},
             {"TENVARO_PORTIO_TRACE", dir.file("trace")}}};
    auto chosen = selectOutcome(env.getter());
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    chosen.backend->write(0x378, 0x42);
    EXPECT_EQ(chosen.backend->read(0x378), 0x42);
    EXPECT_EQ(fileBytes(dir.file("port"))[0], 0x42);
    EXPECT_EQ(fileText(dir.file("trace")), "W 0x378 0x42\nR 0x378 0x42\n");
}

// Only their user may read what the port's files hold: the simulated port,
// its lock and the trace are made mode 0600, whatever the umask allows.
TEST(BackendSelector, TheFilesItMakesAreTheUsersAloneMode0600)
{
    TempDir dir;
    Env env{{{"TENVARO_PORTIO", "sim"},
             {"TENVARO_PORTIO_SIM", dir.file("port")},
             {"TENVARO_PORTIO_TRACE", dir.file("trace")}}};
    const mode_t previous = ::umask(0);
    auto chosen = selectOutcome(env.getter());
    ::umask(previous);
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    for (const char* name : {"port", "port.lock", "trace"}) {
        struct stat status = {};
        ASSERT_EQ(::stat(dir.file(name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    }
}

// A simulated port's file that is refused makes no lock beside it.
TEST(BackendSelector, ARefusedSimulatedPortMakesNoLock)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    writeBytes(dir.file("long"), {1, 2, 3, 4, 5});
    for (const char* name : {"folder", "long"}) {
        Env env{{{"TENVARO_PORTIO", "sim"}, {"TENVARO_PORTIO_SIM", dir.file(name)}}};
        auto chosen = selectOutcome(env.getter());
        EXPECT_FALSE(chosen.badConfiguration().empty()) << name << " was taken";
        EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(name) + ".lock"))) << name;
    }
}

TEST(BackendSelector, UnsetOrEmptyMeansTheDefault)
{
    TempDir dir;
    portio::SystemPaths noPort{dir.file("no-proc"), dir.file("no-dev"), dir.file("no-proc"), dir.file("")};
    for (const char* mode : std::initializer_list<const char*>{"", nullptr}) {
        Env env{{{"TENVARO_PORTIO_SIM", dir.file("port")}}};
        if (mode)
            env.values["TENVARO_PORTIO"] = mode;
        auto chosen = selectOutcome(env.getter(), noPort);
        EXPECT_TRUE(chosen.backend) << chosen.badConfiguration();
        EXPECT_TRUE(chosen.portUnavailable().empty()) << chosen.portUnavailable();
    }
}

// In a shared directory another user may plant a link at the simulated
// port's lock, pointing at a file of the victim.
TEST(BackendSelector, ALinkAtTheSimulatedPortsLockIsRefusedAndItsTargetKept)
{
    TempDir dir;
    writeBytes(dir.file("victim"), {'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(dir.file("victim"), dir.file("port.lock"));
    Env env{{{"TENVARO_PORTIO", "sim"}, {"TENVARO_PORTIO_SIM", dir.file("port")}}};
    auto chosen = selectOutcome(env.getter());
    EXPECT_FALSE(chosen.backend);
    EXPECT_EQ(chosen.exitCode(), 2);
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->problem(), portio::PortError::Problem::LinkInShared) << chosen.badConfiguration();
    EXPECT_EQ(chosen.failure->facts().path, dir.file("port.lock"));
    EXPECT_EQ(chosen.failure->facts().setting, portio::Setting::SimulatedLocation);
    EXPECT_EQ(fileText(dir.file("victim")), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir.file("port"))) << "the port was touched";
}

struct BadCase {
    const char* variable;
    std::string value;
    portio::PortError::Problem problem;
    portio::Setting setting; // the variable the failure is told through
    int error;               // the system's error code; 0 for none
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.variable << "=" << c.value; }

class BadConfiguration : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadConfiguration, NamesTheVariableAndTheFixAndExitsWith2BeforeTouchingThePort)
{
    TempDir dir;
    const BadCase& c = GetParam();
    Env env{{{"TENVARO_PORTIO", "sim"}, {"TENVARO_PORTIO_SIM", dir.file("port")}}};
    env.values[c.variable] = c.value == "DIR" ? dir.file("") : c.value;
    auto chosen = selectOutcome(env.getter());
    EXPECT_FALSE(chosen.backend);
    EXPECT_EQ(chosen.exitCode(), 2);
    ASSERT_TRUE(chosen.failure);
    const portio::PortError& failure = *chosen.failure;
    EXPECT_EQ(failure.problem(), c.problem) << failure.what();
    EXPECT_EQ(failure.facts().setting, c.setting) << failure.what();
    EXPECT_EQ(failure.code().value(), c.error) << failure.what();
    if (c.setting == portio::Setting::None) {
        EXPECT_EQ(failure.facts().variable, c.variable);
        EXPECT_EQ(failure.facts().value, c.value);
    }
    if (std::string(c.variable) == "TENVARO_PORTIO") {
        EXPECT_FALSE(std::filesystem::exists(dir.file("port")));
    }
}

using Problem = portio::PortError::Problem;
using portio::Setting;

INSTANTIATE_TEST_SUITE_P(
    Variables, BadConfiguration,
    ::testing::Values(BadCase{"TENVARO_PORTIO", "simulated", Problem::UnknownBackend, Setting::None, 0},
                      BadCase{"TENVARO_PORTIO", "SIM", Problem::UnknownBackend, Setting::None, 0},
                      BadCase{"TENVARO_PORTIO", "lpt1", Problem::UnknownBackend, Setting::None, 0},
                      BadCase{"TENVARO_PORTIO_TRACE", "/nonexistent-dir/trace", Problem::SystemCall, Setting::Trace,
                              ENOENT},
                      BadCase{"TENVARO_PORTIO_TRACE", "DIR", Problem::NotRegularFile, Setting::Trace, 0},
                      BadCase{"TENVARO_PORTIO_SIM", "/nonexistent-dir/port", Problem::SystemCall,
                              Setting::SimulatedLocation, ENOENT}));

// ---- Borrowed root: given up once the port is had, before the user's files ----

// What the files looked like when the selector gave root up.
struct DropSeen {
    int calls = 0;
    bool trace = false;
    bool port = false;
    bool portLock = false;
};

struct DropCase {
    const char* mode;
    bool portHad; // false: the port cannot be had, and a message says so
};

std::ostream& operator<<(std::ostream& out, const DropCase& c) { return out << c.mode; }

class BorrowedRoot : public ::testing::TestWithParam<DropCase> {
protected:
    SelectionOutcome choose(const std::function<std::string()>& drop)
    {
        Env env{{{"TENVARO_PORTIO", GetParam().mode},
                 {"TENVARO_PORTIO_SIM", tree_.file("port")},
                 {"TENVARO_PORTIO_TRACE", tree_.file("trace")}}};
        portio::Privileges privileges{[] { return true; }, drop};
        return selectOutcome(env.getter(), tree_.paths(), privileges);
    }

    FakeParportTree tree_; // no port listed: auto falls back, ppdev fails
};

TEST_P(BorrowedRoot, IsGivenUpBeforeTheUsersFilesAreOpened)
{
    DropSeen seen;
    SelectionOutcome chosen = choose([&] {
        if (seen.calls++ == 0) {
            seen.trace = std::filesystem::exists(tree_.file("trace"));
            seen.port = std::filesystem::exists(tree_.file("port"));
            seen.portLock = std::filesystem::exists(tree_.file("port.lock"));
        }
        return std::string();
    });
    ASSERT_EQ(chosen.badConfiguration(), "");
    EXPECT_EQ(chosen.backend != nullptr, GetParam().portHad) << "a refused port left something standing in";
    EXPECT_GE(seen.calls, 1) << "root was never given up";
    EXPECT_FALSE(seen.trace) << "the trace was opened as root";
    EXPECT_FALSE(seen.port) << "the simulated port was opened as root";
    EXPECT_FALSE(seen.portLock) << "the simulated port's lock was taken as root";
    EXPECT_EQ(chosen.portUnavailable().empty(), GetParam().portHad) << chosen.portUnavailable();
    if (GetParam().portHad) {
        chosen.backend->write(0x378, 0x42);
        EXPECT_EQ(fileText(tree_.file("trace")), "W 0x378 0x42\n");
    }
}

TEST_P(BorrowedRoot, NotGivenUpEndsBeforeTheWindowWithNothingOpened)
{
    SelectionOutcome chosen = choose([] { return std::string("could not give up its privileges (no)"); });
    EXPECT_FALSE(chosen.backend);
    EXPECT_EQ(chosen.exitCode(), portio::PortError::exitCode(portio::PortError::Kind::PrivilegesKept));
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->problem(), portio::PortError::Problem::PrivilegesKept);
    EXPECT_EQ(chosen.failure->facts().detail, "could not give up its privileges (no)");
    for (const char* file : {"trace", "port", "port.lock"})
        EXPECT_FALSE(std::filesystem::exists(tree_.file(file))) << file;
}

INSTANTIATE_TEST_SUITE_P(Modes, BorrowedRoot,
                         ::testing::Values(DropCase{"sim", true}, DropCase{"auto", true}, DropCase{"ppdev", false}),
                         [](const auto& info) { return std::string(info.param.mode); });

// The real thing, in a child that becomes nobody for good: every file the
// user named is nobody's.
TEST(BackendSelector, ThroughSudoTheNamedFilesAreTheInvokingUsers)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to be given up";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.file("").c_str(), 01777), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("SUDO_UID", "65534", 1);
        ::setenv("SUDO_GID", "65534", 1);
        Env env{{{"TENVARO_PORTIO", "sim"},
                 {"TENVARO_PORTIO_SIM", dir.file("port")},
                 {"TENVARO_PORTIO_TRACE", dir.file("trace")}}};
        SelectionOutcome chosen = selectOutcome(env.getter(), {}, {portio::privilegesToDrop, portio::dropPrivileges});
        if (!chosen.backend)
            ::_exit(1);
        chosen.backend->write(0x378, 0x42);
        ::_exit(::geteuid() == 65534 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (const char* file : {"trace", "port", "port.lock"}) {
        struct stat made = {};
        ASSERT_EQ(::stat(dir.file(file).c_str(), &made), 0) << file;
        EXPECT_EQ(made.st_uid, 65534u) << file << " was made as root";
    }
    EXPECT_EQ(fileText(dir.file("trace")), "W 0x378 0x42\n");
}

} // namespace
