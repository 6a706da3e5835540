// Giving up root after the port is set up: the user it becomes, for good,
// with no capability, its groups and its home; or a reason when there is no
// one to become. Each row runs in a child process, which it changes for good.
#include "PrivilegeDrop.h"

#include "Pipe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The lines of /proc/self/status that say who the process is.
std::string identity()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string text;
    for (const char* key :
         {"Uid:", "Gid:", "Groups:", "CapPrm:", "CapEff:", "CapInh:", "CapBnd:", "CapAmb:", "NoNewPrivs:"}) {
        in.clear();
        in.seekg(0);
        while (std::getline(in, line)) {
            if (line.rfind(key, 0) == 0)
                text += line + "\n";
        }
    }
    return text;
}

std::string valueOr(const char* name, const char* none)
{
    const char* value = std::getenv(name);
    return value ? value : none;
}

using Environment = std::map<std::string, std::string>;

// What the child found after dropPrivileges ran in it with `environment`.
std::string dropInChild(const Environment& environment, const std::function<void()>& prepare = nullptr)
{
    Pipe out;
    const pid_t child = ::fork();
    if (child == 0) {
        out.read.reset();
        for (const char* name : {"SUDO_UID", "SUDO_GID", "PKEXEC_UID"})
            ::unsetenv(name);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (prepare)
            prepare();
        const std::string said = portio::dropPrivileges();
        const std::string text = "said: " + said + "\n" + identity() + "HOME " + valueOr("HOME", "unset") +
                                 "\nXDG_RUNTIME_DIR " + valueOr("XDG_RUNTIME_DIR", "unset") + "\n" + "setuid(0) " +
                                 (::setuid(0) == 0 ? "worked" : "refused") + "\n";
        (void)!::write(out.write.get(), text.data(), text.size());
        ::_exit(0);
    }
    out.write.reset(); // the child's end only: the read below ends when the child's goes
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(out.read.get(), buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    out.read.reset();
    ::waitpid(child, nullptr, 0);
    return text;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct DropCase {
    const char* name;
    std::map<std::string, std::string> environment;
    bool dropped;
};

std::ostream& operator<<(std::ostream& out, const DropCase& c) { return out << c.name; }

class DropFromRoot : public ::testing::TestWithParam<DropCase> {
protected:
    void SetUp() override
    {
        if (::getuid() != 0)
            GTEST_SKIP() << "needs root";
    }
};

TEST_P(DropFromRoot, BecomesTheInvokerForGoodOrSaysWhyNot)
{
    const std::string found = dropInChild(GetParam().environment);
    if (GetParam().dropped) {
        EXPECT_TRUE(has(found, "said: \n")) << found;
        EXPECT_TRUE(has(found, "Uid:\t65534\t65534\t65534\t65534\n")) << found;
        EXPECT_TRUE(has(found, "Gid:\t65534\t65534\t65534\t65534\n")) << found;
        EXPECT_TRUE(has(found, "Groups:\t65534 \n") || has(found, "Groups:\t65534\n")) << found;
        EXPECT_TRUE(has(found, "CapPrm:\t0000000000000000\n")) << found;
        EXPECT_TRUE(has(found, "CapEff:\t0000000000000000\n")) << found;
        // Nothing can come back either: not through a set-user-id or
        // capability-carrying program it runs.
        EXPECT_TRUE(has(found, "CapInh:\t0000000000000000\n")) << found;
        EXPECT_TRUE(has(found, "CapBnd:\t0000000000000000\n")) << found;
        EXPECT_TRUE(has(found, "CapAmb:\t0000000000000000\n")) << found;
        EXPECT_TRUE(has(found, "NoNewPrivs:\t1\n")) << found;
        EXPECT_TRUE(has(found, "setuid(0) refused")) << found;
        EXPECT_TRUE(has(found, "HOME /nonexistent\n")) << found; // nobody's, from the user database
        EXPECT_TRUE(has(found, "XDG_RUNTIME_DIR unset\n")) << "root's runtime folder kept\n" << found;
    } else {
        EXPECT_TRUE(has(found, "said: runs as root, since neither SUDO_UID nor PKEXEC_UID names a user")) << found;
        EXPECT_TRUE(has(found, "Uid:\t0\t0\t0\t0\n")) << found;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Invokers, DropFromRoot,
    ::testing::Values(
        DropCase{"sudo", {{"SUDO_UID", "65534"}, {"SUDO_GID", "65534"}, {"XDG_RUNTIME_DIR", "/root"}}, true},
        DropCase{"sudo_without_group", {{"SUDO_UID", "65534"}}, true},
        DropCase{"pkexec", {{"PKEXEC_UID", "65534"}, {"XDG_RUNTIME_DIR", "/root"}}, true},
        DropCase{"nobody_named", {}, false}, DropCase{"sudo_from_root", {{"SUDO_UID", "0"}}, false},
        DropCase{"garbled", {{"SUDO_UID", "65534x"}}, false}, DropCase{"negative", {{"SUDO_UID", "-1"}}, false},
        DropCase{"too_large", {{"SUDO_UID", "4294967296"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A program given capabilities runs as the user with them: it keeps that
// user, ignores variables anyone could set, and loses every capability.
TEST(PrivilegeDrop, AUserWithCapabilitiesLosesThemAndStaysThatUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to make such a process";
    const std::string found = dropInChild({{"SUDO_UID", "1"}}, [] {
        ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
    });
    EXPECT_TRUE(has(found, "said: \n")) << found;
    EXPECT_TRUE(has(found, "Uid:\t65534\t65534\t65534\t65534\n")) << found;
    EXPECT_TRUE(has(found, "CapPrm:\t0000000000000000\n")) << found;
    EXPECT_TRUE(has(found, "CapBnd:\t0000000000000000\n")) << "it still held CAP_SETPCAP\n" << found;
    EXPECT_TRUE(has(found, "NoNewPrivs:\t1\n")) << found;
    EXPECT_TRUE(has(found, "setuid(0) refused")) << found;
}

// Given CAP_SYS_RAWIO alone (setcap on the binary), the program cannot
// touch its bounding set: it still gives the capability up, and
// no_new_privs keeps a program it runs from gaining one.
TEST(PrivilegeDrop, AUserWithoutCapSetpcapStillLosesItsCapabilities)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to make such a process";
    const std::string found = dropInChild({}, [] {
        ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        data[0].permitted = data[0].effective = 1u << CAP_SYS_RAWIO;
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(1);
    });
    EXPECT_TRUE(has(found, "said: \n")) << found;
    EXPECT_TRUE(has(found, "Uid:\t65534\t65534\t65534\t65534\n")) << found;
    EXPECT_TRUE(has(found, "CapPrm:\t0000000000000000\n")) << found;
    EXPECT_TRUE(has(found, "CapEff:\t0000000000000000\n")) << found;
    EXPECT_TRUE(has(found, "NoNewPrivs:\t1\n")) << found;
}

TEST(PrivilegeDrop, AnUnprivilegedProcessStaysAsItIsWhateverItsVariablesSay)
{
    if (::getuid() == 0)
        GTEST_SKIP() << "runs as an unprivileged user only";
    const std::string before = identity();
    const std::string found = dropInChild({{"SUDO_UID", "0"}, {"PKEXEC_UID", "1"}});
    EXPECT_TRUE(has(found, "said: \n")) << found;
    EXPECT_TRUE(has(found, before)) << found;
}

} // namespace
