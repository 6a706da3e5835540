// Finding, starting and hearing from the owner.
#include "OwnerProcess.h"

#include "OwnerProtocol.h"
#include "PortError.h"
#include "PrivilegeDrop.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace owner {
namespace {

using portio::FileDescriptor;
using portio::PortError;
using portio::PortFacts;

// Nobody but root may have put it there, or change it.
bool rootsOnly(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool trusted(const std::string& path)
{
    for (std::string at = path;; at = directoryOf(at)) {
        if (!rootsOnly(at))
            return false;
        if (at == "/")
            return true;
    }
}

PortError noOwner(const std::string& path, int error)
{
    PortFacts facts;
    facts.resource = portio::Resource::Process;
    facts.what = "the port's owner program";
    facts.path = path;
    facts.operation = "start";
    return PortError::systemCall(PortError::Kind::Unavailable, "start", facts, error);
}

// This process's capabilities (a program given CAP_SYS_RAWIO) made to go on
// through exec as ambient ones, for the owner; the program gives them all up
// right after it started the owner.
void handCapabilitiesOn()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].inheritable |= data[0].permitted;
    data[1].inheritable |= data[1].permitted;
    if (::syscall(SYS_capset, &header, data) != 0)
        return;
    for (int capability = 0; capability < 64; ++capability)
        if ((data[capability / 32].permitted >> (capability % 32)) & 1U)
            ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0);
}

// Spawned rather than forked: a copy of a large process (the toolkit's
// libraries mapped) costs milliseconds, on the start-up's path. Its end of
// the pair becomes its descriptor 3.
pid_t spawnOwner(const std::string& path, int socket, const std::string& program, pid_t client)
{
    if (::geteuid() != 0)
        handCapabilitiesOn();
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, socket, kClientDescriptor);
    const std::string pid = std::to_string(client);
    const char* argv[] = {OwnerProcess::kName, "drive", program.c_str(), pid.c_str(), nullptr};
    pid_t owner = -1;
    const int error = ::posix_spawn(&owner, path.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    errno = error;
    return error == 0 ? owner : -1;
}

std::string ownExecutable()
{
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), std::size_t(length)) : std::string();
}

} // namespace

std::string OwnerProcess::installedPath() { return TENVARO_OWNER_INSTALLED_PATH; }

std::string OwnerProcess::find(const std::string& self, bool privileged, const std::string& installed)
{
    std::vector<std::string> candidates;
    if (!self.empty())
        candidates.push_back(directoryOf(self) + "/" + kName);
    candidates.push_back(installed);
    for (const std::string& candidate : candidates) {
        if (::access(candidate.c_str(), X_OK) != 0)
            continue;
        if (privileged && !trusted(candidate))
            continue;
        return candidate;
    }
    PortFacts facts;
    facts.resource = portio::Resource::Process;
    facts.what = "the port's owner program";
    facts.path = candidates.front();
    throw PortError(PortError::Kind::Unavailable, PortError::Problem::NoOwnerProgram, facts);
}

LaunchedOwner OwnerProcess::launch(const std::string& program)
{
    const std::string path = find(ownExecutable(), portio::runsPrivileged());
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throw noOwner(path, errno);
    FileDescriptor ours(pair[0]);
    FileDescriptor theirs(pair[1]);
    // Every request then carries its sender's pid, the first one too, which
    // may come before the owner could ask for them.
    const int on = 1;
    ::setsockopt(theirs.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    // Never already at 3, where dup2 onto itself would leave it close-on-exec.
    if (theirs.get() == kClientDescriptor)
        theirs.reset(::fcntl(kClientDescriptor, F_DUPFD_CLOEXEC, kClientDescriptor + 1));
    const pid_t pid = spawnOwner(path, theirs.get(), program, ::getpid());
    if (pid < 0)
        throw noOwner(path, errno);
    return {std::move(ours), pid, path};
}

StartedOwner OwnerProcess::await(LaunchedOwner launched)
{
    std::string message(kMaxStartMessage, '\0');
    ssize_t got;
    do
        got = ::recv(launched.socket.get(), message.data(), message.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        const int error = got < 0 ? errno : ECHILD;
        int status = 0;
        ::waitpid(launched.pid, &status, 0);
        throw noOwner(launched.path, error);
    }
    message.resize(std::size_t(got));
    StartedOwner started;
    started.start = OwnerStart::decode(std::move(message));
    if (started.start.failure) {
        int status = 0;
        ::waitpid(launched.pid, &status, 0);
        return started;
    }
    started.port = std::make_unique<OwnedPort>(std::move(launched.socket), launched.pid);
    return started;
}

StartedOwner OwnerProcess::start(const std::string& program) { return await(launch(program)); }

} // namespace owner
