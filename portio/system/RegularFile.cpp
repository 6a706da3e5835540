// Look, open without blocking, look again at what was opened.
#include "RegularFile.h"

#include "ErrnoMessage.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace portio {
namespace {

const char* kindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a directory";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "not a plain file";
    }
}

// Empty when `status` is a regular file of this user.
std::string problemWith(const struct stat& status, const std::string& name)
{
    if (!S_ISREG(status.st_mode))
        return name + " is " + kindOf(status.st_mode) + ", not a regular file";
    if (status.st_uid != ::geteuid())
        return name + " belongs to another user (uid " + std::to_string(status.st_uid) +
               "); Tenvaro writes only its own user's files";
    return "";
}

[[noreturn]] void refuse(const std::string& problem)
{
    throw std::runtime_error(problem);
}

} // namespace

FileDescriptor openRegularFile(const std::string& path, int flags, const std::string& what, Links links)
{
    const std::string name = what + " " + path;
    const bool follow = links == Links::Follow;

    // Looked at first, so that a FIFO or a device is never opened at all.
    struct stat before {};
    if ((follow ? ::stat(path.c_str(), &before) : ::lstat(path.c_str(), &before)) == 0) {
        if (std::string problem = problemWith(before, name); !problem.empty())
            refuse(problem + (S_ISLNK(before.st_mode) ? " (in a shared directory no link is followed)" : ""));
    } else if (const int error = errno; error != ENOENT) {
        refuse(errnoMessage(Resource::File, "open " + name, error));
    }

    // Whatever may have taken the path's place meanwhile, the open never
    // waits (O_NONBLOCK) and never goes through a link when told not to.
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW), 0644));
    if (!fd) {
        const int error = errno;
        if (error == ELOOP && !follow)
            refuse(name + " is a symbolic link, not a regular file (in a shared directory no link is followed)");
        refuse(errnoMessage(Resource::File, "open " + name, error));
    }
    struct stat opened {};
    const bool examined = ::fstat(fd.get(), &opened) == 0;
    int error = errno;
    std::string problem = examined ? problemWith(opened, name) : errnoMessage(Resource::File, "examine " + name, error);
    if (problem.empty() && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
        problem = errnoMessage(Resource::File, "open " + name, error);
    }
    if (!problem.empty())
        refuse(problem);
    return fd;
}

} // namespace portio
