// setresuid, setresgid, capset, the bounding set and no_new_privs, verified
// afterwards.
#include "PrivilegeDrop.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <linux/capability.h>
#include <optional>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace portio {
namespace {

std::string failed(const std::string& action, int error) { return "cannot " + action + ": " + std::strerror(error); }

struct Invoker {
    uid_t uid;
    gid_t gid;
};

// A user or group id exactly as sudo and pkexec write it; never 0.
std::optional<unsigned> idFrom(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    unsigned long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || value > 0xFFFFFFFEul / 10)
            return std::nullopt;
        value = value * 10 + unsigned(*c - '0');
    }
    return value == 0 || value > 0xFFFFFFFEul ? std::nullopt : std::optional<unsigned>(unsigned(value));
}

const passwd* account(uid_t uid)
{
    errno = 0;
    return ::getpwuid(uid);
}

// Who to become. Under a real user id of 0 the variables name the invoker
// (only root could have set them, so they can be trusted); a program run by
// any other user becomes that user, whatever its environment says.
std::optional<Invoker> invoker()
{
    if (::getuid() != 0)
        return Invoker{::getuid(), ::getgid()};
    std::optional<unsigned> uid = idFrom("SUDO_UID");
    std::optional<unsigned> gid = uid ? idFrom("SUDO_GID") : std::nullopt;
    if (!uid)
        uid = idFrom("PKEXEC_UID");
    if (!uid)
        return std::nullopt;
    if (!gid) {
        const passwd* entry = account(*uid);
        gid = entry ? entry->pw_gid : *uid;
    }
    return Invoker{*uid, *gid};
}

// The invoker's groups from the group database; just its own group when it
// has no entry there.
std::string joinGroups(const Invoker& user)
{
    const passwd* entry = account(user.uid);
    if (entry && ::initgroups(entry->pw_name, user.gid) == 0)
        return "";
    if (::setgroups(1, &user.gid) == 0)
        return "";
    return failed("set the groups of user " + std::to_string(user.uid), errno);
}

bool ownedDirectory(const char* path, uid_t uid)
{
    struct stat status = {};
    return path && *path && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid;
}

// Root's home and runtime folder are closed to the user now; the toolkit
// looks for its files in the user's.
void describeUser(uid_t uid)
{
    if (const passwd* entry = account(uid)) {
        ::setenv("HOME", entry->pw_dir, 1);
        ::setenv("USER", entry->pw_name, 1);
        ::setenv("LOGNAME", entry->pw_name, 1);
    }
    if (ownedDirectory(std::getenv("XDG_RUNTIME_DIR"), uid))
        return;
    const std::string own = "/run/user/" + std::to_string(uid);
    if (ownedDirectory(own.c_str(), uid))
        ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

int capabilities(int operation, __user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return int(::syscall(operation, &header, data));
}

bool holdsCapabilities()
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (capabilities(SYS_capget, data) != 0)
        return true;
    for (const auto& word : data) {
        if (word.effective || word.permitted || word.inheritable)
            return true;
    }
    return false;
}

// The capabilities the kernel knows, 0 .. the last one.
int capabilityCount()
{
    int count = 0;
    while (count < 64 && ::prctl(PR_CAPBSET_READ, count, 0, 0, 0) >= 0)
        ++count;
    return count;
}

bool boundingSetEmpty()
{
    for (int capability = 0, count = capabilityCount(); capability < count; ++capability) {
        if (::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) != 0)
            return false;
    }
    return true;
}

// Only while CAP_SETPCAP is still at hand: raised from the permitted set
// first, for a capability-carrying program whose effective set is empty.
// Root always may; another user's program without CAP_SETPCAP keeps its
// bounding set, and no_new_privs still keeps any program it runs from
// gaining a capability.
std::string emptyBoundingSet(bool required)
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (capabilities(SYS_capget, data) == 0) {
        for (auto& word : data)
            word.effective = word.permitted;
        capabilities(SYS_capset, data);
    }
    for (int capability = 0, count = capabilityCount(); capability < count; ++capability) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && (required || errno != EPERM))
            return failed("empty the capability bounding set", errno);
    }
    return "";
}

std::string dropCapabilities()
{
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (capabilities(SYS_capset, none) != 0)
        return failed("give up the capabilities", errno);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failed("set no_new_privs", errno);
    return "";
}

bool privileged()
{
    uid_t real = 0, effective = 0, saved = 0;
    ::getresuid(&real, &effective, &saved);
    return real == 0 || effective == 0 || saved == 0 || holdsCapabilities();
}

std::string changeUser(const Invoker& user)
{
    const bool wasRoot = ::getuid() == 0;
    if (wasRoot) {
        if (std::string problem = joinGroups(user); !problem.empty())
            return problem;
    }
    // Before the change of user, which takes CAP_SETPCAP away.
    if (std::string problem = emptyBoundingSet(wasRoot); !problem.empty())
        return problem;
    if (::setresgid(user.gid, user.gid, user.gid) != 0)
        return failed("change to group " + std::to_string(user.gid), errno);
    if (::setresuid(user.uid, user.uid, user.uid) != 0)
        return failed("change to user " + std::to_string(user.uid), errno);
    if (std::string problem = dropCapabilities(); !problem.empty())
        return problem;
    if (privileged() || ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1 || (wasRoot && !boundingSetEmpty()))
        return "the kernel kept a privilege";
    return "";
}

} // namespace

bool privilegesToDrop() { return privileged() && invoker().has_value(); }

bool runsPrivileged() { return privileged(); }

std::string dropPrivileges()
{
    if (!privileged())
        return "";
    const std::optional<Invoker> user = invoker();
    if (!user)
        return "runs as root, since neither SUDO_UID nor PKEXEC_UID names a user to change to (start it through "
               "sudo or pkexec)";
    const bool wasRoot = ::getuid() == 0;
    if (std::string problem = changeUser(*user); !problem.empty())
        return "could not give up its privileges (" + problem + ")";
    if (wasRoot)
        describeUser(user->uid);
    return "";
}

} // namespace portio
