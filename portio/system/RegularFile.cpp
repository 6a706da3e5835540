// A path walked with O_PATH descriptors, then the file found opened through
// its own descriptor.
#include "RegularFile.h"

#include "PortError.h"
#include "PrintableText.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portio {
namespace {

// As the kernel: at most 40 links on the way to one file.
constexpr int kMostLinks = 40;
// A file made and at once removed again by someone else, over and over.
constexpr int kMostCreations = 3;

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

[[noreturn]] void refuse(const std::string& problem) { throw PortError(PortError::Kind::Unavailable, problem); }

struct stat statusOf(const FileDescriptor& fd, const std::string& name)
{
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        const int error = errno;
        refuse(errnoMessage(Resource::File, "examine " + name, error));
    }
    return status;
}

FileDescriptor pathTo(int directory, const std::string& name)
{
    return FileDescriptor(::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Someone other than this user and root may add names to it: a link found
// there may have been planted.
bool othersMayWrite(const struct stat& directory)
{
    return (directory.st_uid != ::geteuid() && directory.st_uid != 0) || (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why a link is not taken for this user's own.
std::string strangerOf(const struct stat& link)
{
    if (link.st_uid != ::geteuid())
        return "it belongs to uid " + std::to_string(link.st_uid);
    return "it has " + std::to_string(link.st_nlink) + " names, so a copy of it may have been linked there";
}

// The path's components in order; a trailing slash asks for a directory.
std::deque<std::string> componentsOf(const std::string& path)
{
    std::deque<std::string> components;
    std::string::size_type at = 0;
    while (at < path.size()) {
        const std::string::size_type end = std::min(path.find('/', at), path.size());
        if (end > at)
            components.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    if (!path.empty() && path.back() == '/')
        components.push_back(".");
    return components;
}

std::string joined(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The path one walk is at, and what it still has to go.
struct Walk {
    std::string name; // "the trace file /tmp/x", for messages
    Links links;
    bool create;
    mode_t mode; // a new file's
    FileDescriptor directory;
    std::string at; // the directory's path as walked, for messages
    std::deque<std::string> rest;
    int linksFollowed = 0;
    int creations = 0;
    std::string lastLink; // the link the file's own name came from, if any

    void restartAt(const std::string& path)
    {
        const bool absolute = !path.empty() && path.front() == '/';
        directory = FileDescriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!directory) {
            const int error = errno;
            refuse(errnoMessage(Resource::File, "open " + name, error));
        }
        at = absolute ? "/" : "";
    }

    std::string targetOf(const FileDescriptor& link) const
    {
        char target[4096];
        const ssize_t length = ::readlinkat(link.get(), "", target, sizeof target);
        if (length < 0 || std::size_t(length) >= sizeof target) {
            const int error = length < 0 ? errno : ENAMETOOLONG;
            refuse(errnoMessage(Resource::File, "open " + name, error));
        }
        return std::string(target, std::size_t(length));
    }

    // A link met on the way: followed only where nobody else could have
    // put it. Its target's components go first in what is left to walk.
    void follow(const FileDescriptor& link, const struct stat& status, const std::string& here, bool last)
    {
        if (last && links == Links::Refuse)
            refuse(name + " is a symbolic link, not a regular file (in a shared directory no link is followed)");
        if (++linksFollowed > kMostLinks)
            refuse(errnoMessage(Resource::File, "open " + name, ELOOP));
        const std::string target = targetOf(link);
        // A second name means a hard link to someone's link, made here by
        // whoever may write the directory.
        if (othersMayWrite(statusOf(directory, name)) && (status.st_uid != ::geteuid() || status.st_nlink > 1))
            refuse(name + " goes through the symbolic link " + printable(here) +
                   ", which someone else may have put "
                   "there (it lies in a directory others may write, and " +
                   strangerOf(status) +
                   "), so Tenvaro "
                   "does not follow it; give the path of its target (" +
                   printable(target) + ") instead");
        std::deque<std::string> parts = componentsOf(target);
        if (parts.empty())
            refuse(errnoMessage(Resource::File, "open " + name, ENOENT));
        if (last)
            lastLink = here;
        rest.insert(rest.begin(), parts.begin(), parts.end());
        if (target.front() == '/')
            restartAt(target);
    }

    // This user's file under a second name, in a directory others may
    // write: where the kernel lets anyone hard-link any file they can see
    // (fs.protected_hardlinks=0), another user may have made that name for
    // one of this user's files (.bashrc, a script), which Tenvaro would then
    // write into.
    void refuseHardLinkPlanted(const struct stat& file, const std::string& here) const
    {
        if (file.st_nlink > 1 && othersMayWrite(statusOf(directory, name)))
            refuse(name + " has " + std::to_string(file.st_nlink) + " names and " + printable(here) +
                   " lies in a directory others may write, so that name may be a hard link someone else made to "
                   "another of your files; Tenvaro does not write through it: give a file with one name, or one in "
                   "a directory only you may write");
    }

    // One component; the file's O_PATH descriptor once the last is reached.
    FileDescriptor step()
    {
        const std::string component = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        const std::string here = joined(at, component);
        FileDescriptor next = pathTo(directory.get(), component);
        if (!next) {
            const int error = errno;
            if (error != ENOENT || !last || !create || creations++ >= kMostCreations)
                refuse(errnoMessage(Resource::File, "open " + name, error));
            if (!lastLink.empty())
                refuse(name + " is the symbolic link " + printable(lastLink) + " to " + printable(here) +
                       ", which does not exist; Tenvaro makes a new file only under its own name, never through a "
                       "link: give the path of the link's target instead");
            // Never through a link: mknod makes the name itself or fails.
            if (::mknodat(directory.get(), component.c_str(), S_IFREG | mode, 0) != 0 && errno != EEXIST) {
                const int made = errno;
                refuse(errnoMessage(Resource::File, "create " + name, made));
            }
            rest.push_front(component); // looked at again, whoever made it
            return {};
        }
        const struct stat status = statusOf(next, name);
        if (S_ISLNK(status.st_mode)) {
            follow(next, status, here, last);
            return {};
        }
        if (last) {
            if (const std::string problem = problemWith(status, name); !problem.empty())
                refuse(problem);
            refuseHardLinkPlanted(status, here);
            return next;
        }
        if (!S_ISDIR(status.st_mode))
            refuse(errnoMessage(Resource::File, "open " + name, ENOTDIR));
        directory = std::move(next);
        at = here;
        return {};
    }
};

} // namespace

FileDescriptor findRegularFile(const std::string& path, const std::string& what, Links links, bool create,
                               unsigned mode)
{
    Walk walk{what + " " + printable(path), links, create, mode_t(mode & 07777), {}, "", componentsOf(path), 0, 0, ""};
    if (walk.rest.empty())
        refuse(errnoMessage(Resource::File, "open " + walk.name, ENOENT));
    walk.restartAt(path);
    for (;;) {
        if (FileDescriptor found = walk.step())
            return found;
    }
}

FileDescriptor openFound(const FileDescriptor& found, int flags, const std::string& what, const std::string& path)
{
    const std::string name = what + " " + printable(path);
    // The descriptor's own entry reaches the file it was made for, whatever
    // the path names now.
    const std::string self = "/proc/self/fd/" + std::to_string(found.get());
    FileDescriptor fd(::open(self.c_str(), (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        const int error = errno;
        refuse(errnoMessage(Resource::File, "open " + name + " through " + self + " (/proc must be mounted)", error));
    }
    const struct stat looked = statusOf(found, name);
    const struct stat opened = statusOf(fd, name);
    if (looked.st_dev != opened.st_dev || looked.st_ino != opened.st_ino)
        refuse("cannot open " + name + ": " + self + " leads elsewhere (/proc is not the kernel's)");
    return fd;
}

FileDescriptor openRegularFile(const std::string& path, int flags, const std::string& what, Links links)
{
    return openFound(findRegularFile(path, what, links, (flags & O_CREAT) != 0), flags, what, path);
}

} // namespace portio
