// The owner's start: who started it, the port, the start message.
#include "OwnerRun.h"

#include "BackendSelector.h"
#include "OwnerProtocol.h"
#include "OwnerStart.h"
#include "PortOwner.h"
#include "PrivilegeDrop.h"
#include "ProgramName.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace owner {
namespace {

// Nobody may trace the process that holds the port, the user who started it
// included: it is not dumpable from before it has anything.
void keepToItself() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

// The program's Ctrl+C, SIGTERM or SIGHUP, sent to its whole process group,
// is the program's to answer: it puts the port back, then tells the owner.
// Only SIGKILL ends the owner before that.
void ignoreEndings()
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
}

bool sendStart(int socket, const OwnerStart& start)
{
    const std::string bytes = start.encode();
    return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

} // namespace

int OwnerRun::main(int argc, char* argv[])
{
    keepToItself();
    ignoreEndings();
    if (argc != 4 || std::strcmp(argv[1], "drive") != 0) {
        std::fprintf(stderr, "tenvaro-owner: started only by Tenvaro's programs\n");
        return 2;
    }
    portio::setProgramName(argv[2]);
    const auto clientPid = pid_t(std::strtol(argv[3], nullptr, 10));
    portio::FileDescriptor client(kClientDescriptor);
    ::fcntl(client.get(), F_SETFD, FD_CLOEXEC);

    OwnerStart start;
    portio::Selection chosen;
    try {
        chosen = portio::BackendSelector::fromEnvironment();
    } catch (const portio::PortError& failure) {
        start.failure = failure;
        sendStart(client.get(), start);
        return 1;
    }
    if (chosen.dropPrivileges)
        start.keptPrivileges = portio::dropPrivileges();
    start.base = chosen.base;
    start.device = chosen.device;
    start.notice = chosen.notice;
    start.portNote = chosen.portNote;
    start.remark = chosen.remark;
    portio::PortBackend& untraced = chosen.untraced ? *chosen.untraced : *chosen.backend;
    const int socket = client.get();
    // Listening for readers before the program learns it has the port, so
    // its name is taken before the program loads anything of the user's.
    PortOwner owner(std::move(chosen.backend), untraced, chosen.base, std::move(client), clientPid);
    if (!sendStart(socket, start))
        return 1; // the program is gone: the port was never driven
    owner.serve();
    return 0;
}

} // namespace owner
