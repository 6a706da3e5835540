// Port pokes, a foreign ppdev holder and privilege dropping for the guest.
#include "GuestTools.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/capability.h>
#include <linux/ppdev.h>
#include <string>
#include <sys/file.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace guest {

int poke(std::uint16_t address, std::uint8_t value)
{
    // The permission covers only this one address; the outb is never reached without it.
    if (::ioperm(address, 1, 1) != 0) {
        std::printf("no write of 0x%02X to 0x%X: %s\n", value, unsigned(address), std::strerror(errno));
        return 1;
    }
    ::outb(value, address);
    ::ioperm(address, 1, 0);
    return 0;
}

sigset_t blockSigterm()
{
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // The block applies to the whole process, and the returned set is the one awaitSigterm waits
    // on.
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    return terminate;
}

void awaitSigterm(const sigset_t& blocked)
{
    int signal = 0;
    // sigwait takes the pending SIGTERM off the queue without running any handler, so the caller
    // continues and runs its own cleanup afterwards.
    sigwait(&blocked, &signal);
}

int rawClaim(const char* name)
{
    const sigset_t terminate = blockSigterm();
    if (name)
        ::prctl(PR_SET_NAME, name, 0, 0, 0);
    const int fd = ::open("/dev/parport0", O_RDWR);
    // PPCLAIM is tried only after the open succeeds, and the errno printed is the one from
    // whichever call failed.
    if (fd < 0 || ::ioctl(fd, PPCLAIM) != 0) {
        std::printf("rawclaim: %s\n", std::strerror(errno));
        return 1;
    }
    // The marker is written only once the claim has succeeded, so a script can wait for the file
    // before it starts the program under test.
    std::ofstream("/tmp/tenvaro-rawclaim") << "claimed\n";
    awaitSigterm(terminate);
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
    return 0;
}

int squat(const char* path)
{
    const sigset_t terminate = blockSigterm();
    const int fd = ::open(path, O_RDWR | O_CREAT, 0644);
    // LOCK_EX without LOCK_NB waits until any other holder lets go before the marker is written.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::printf("squat: %s\n", std::strerror(errno));
        return 1;
    }
    std::ofstream("/tmp/tenvaro-squatting") << "squatting\n";
    awaitSigterm(terminate);
    ::close(fd);
    return 0;
}

int squatAll(const char* directory, const char* device)
{
    // Everything a user without the port can do to a lock: hold a flock on
    // every file it can open there, try to make one of its own, and the
    // same on the device. The descriptors stay open until SIGTERM.
    const sigset_t terminate = blockSigterm();
    std::vector<std::string> paths;
    // An unreadable directory yields no entries, but the fixed paths below are still tried.
    if (DIR* listing = ::opendir(directory)) {
        while (const dirent* entry = ::readdir(listing)) {
            // Skips ".", ".." and every other name that starts with a dot.
            if (entry->d_name[0] != '.')
                paths.push_back(std::string(directory) + "/" + entry->d_name);
        }
        ::closedir(listing);
    }
    // These names are added even if the listing already found them; for a second entry of the same
    // file the LOCK_NB flock fails, because the first descriptor still holds the lock.
    paths.push_back(std::string(directory) + "/tenvaro-378.lock");
    paths.push_back(std::string(directory) + "/tenvaro-planted.lock");
    paths.push_back(device);
    int held = 0;
    for (const std::string& path : paths) {
        // The fallbacks run in order: read-write, then read-only, then creating the file
        // exclusively; the device gets only the first attempt.
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && path != device)
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && path != device)
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::printf("squat-open %s: %s\n", path.c_str(), std::strerror(errno));
            continue;
        }
        // LOCK_NB makes a file already locked elsewhere report an error and be skipped, instead of
        // stalling the loop.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            std::printf("squat-lock %s: %s\n", path.c_str(), std::strerror(errno));
            continue;
        }
        // Descriptors that got a lock are never closed, so each lock lasts until the process exits
        // after SIGTERM.
        std::printf("squat-held %s\n", path.c_str());
        ++held;
    }
    std::printf("squat-count %d\n", held);
    std::fflush(stdout);
    std::ofstream("/tmp/tenvaro-squatting") << "squatting\n";
    awaitSigterm(terminate);
    return 0;
}

bool replaceDescriptorsOf(const char* device)
{
    const int null = ::open("/dev/null", O_RDWR);
    bool replaced = false;
    // Only descriptors 0 to 255 are examined.
    for (int fd = 0; fd < 256; ++fd) {
        char link[64];
        // The buffer is zero-filled and readlink is limited to one byte less than its size, so the
        // target is always terminated for strcmp.
        char target[256] = {};
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        // dup2 closes the device descriptor and puts /dev/null at the same number, so code still
        // holding that number keeps a valid descriptor that no longer reaches the device.
        if (fd != null && ::readlink(link, target, sizeof target - 1) > 0 && std::strcmp(target, device) == 0)
            replaced = ::dup2(null, fd) == fd || replaced;
    }
    ::close(null);
    if (!replaced)
        std::printf("no descriptor open on %s\n", device);
    return replaced;
}

int drop(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number, so a malformed UID or GID becomes 0.
    const uid_t uid = static_cast<uid_t>(std::atoi(argv[0]));
    const gid_t gid = static_cast<gid_t>(std::atoi(argv[1]));
    std::vector<gid_t> groups;
    int i = 2;
    // The groups are every argument between GID and "--"; with none, setgroups is given an empty
    // list.
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        groups.push_back(static_cast<gid_t>(std::atoi(argv[i])));
    // Needs a program after "--"; without a "--", i reaches argc and this check refuses.
    if (i + 1 >= argc) {
        std::fprintf(stderr, "drop: no program after --\n");
        return 2;
    }
    // setgroups and setgid need the privilege that setuid gives up, so they come first.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        std::perror("drop");
        return 2;
    }
    ::execv(argv[i + 1], argv + i + 1);
    std::perror("drop: exec");
    return 127;
}

int rawioUser(int argc, char** argv)
{
    // The layout is fixed: no groups are allowed, and "--" must be the third argument.
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "rawio: UID GID -- PROGRAM ARGS\n");
        return 2;
    }
    const uid_t uid = static_cast<uid_t>(std::atoi(argv[0]));
    const gid_t gid = static_cast<gid_t>(std::atoi(argv[1]));
    // Kept through the change of user, then handed to the program as an
    // ambient capability: it starts as a program given cap_sys_rawio+ep
    // by setcap would, as the user, with that one capability.
    ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        std::perror("rawio");
        return 2;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The one bit is set in all three sets; the ambient raise below requires it to be both
    // permitted and inheritable.
    data[0].effective = data[0].permitted = data[0].inheritable = 1u << CAP_SYS_RAWIO;
    if (::syscall(SYS_capset, &header, data) != 0 ||
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) != 0) {
        std::perror("rawio: capability");
        return 2;
    }
    ::execv(argv[3], argv + 3);
    std::perror("rawio: exec");
    return 127;
}

} // namespace guest
