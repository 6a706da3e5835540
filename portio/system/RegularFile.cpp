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

using Problem = PortError::Problem;

[[noreturn]] void refuse(Problem problem, const PortFacts& file)
{
    throw PortError(PortError::Kind::Unavailable, problem, file);
}

[[noreturn]] void failed(const char* operation, const PortFacts& file, int error)
{
    throw PortError::systemCall(PortError::Kind::Unavailable, operation, file, error);
}

// Returns when `status` is a regular file of this user.
void refuseUnlessOwnRegular(const struct stat& status, PortFacts file)
{
    if (!S_ISREG(status.st_mode)) {
        file.fileType = kindOf(status.st_mode);
        refuse(Problem::NotRegularFile, file);
    }
    if (status.st_uid != ::geteuid()) {
        file.fileOwner = long(status.st_uid);
        refuse(Problem::OthersFile, file);
    }
}

struct stat statusOf(const FileDescriptor& fd, const PortFacts& file)
{
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0)
        failed("examine", file, errno);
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
    PortFacts file; // what and where, for messages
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
        if (!directory)
            failed("open", file, errno);
        at = absolute ? "/" : "";
    }

    std::string targetOf(const FileDescriptor& link) const
    {
        char target[4096];
        const ssize_t length = ::readlinkat(link.get(), "", target, sizeof target);
        if (length < 0 || std::size_t(length) >= sizeof target) {
            const int error = length < 0 ? errno : ENAMETOOLONG;
            failed("open", file, error);
        }
        return std::string(target, std::size_t(length));
    }

    // A link met on the way: followed only where nobody else could have
    // put it. Its target's components go first in what is left to walk.
    void follow(const FileDescriptor& link, const struct stat& status, const std::string& here, bool last)
    {
        if (last && links == Links::Refuse)
            refuse(Problem::LinkInShared, file);
        if (++linksFollowed > kMostLinks)
            failed("open", file, ELOOP);
        const std::string target = targetOf(link);
        // A second name means a hard link to someone's link, made here by
        // whoever may write the directory.
        if (othersMayWrite(statusOf(directory, file)) && (status.st_uid != ::geteuid() || status.st_nlink > 1)) {
            PortFacts through = file;
            through.link = here;
            through.target = target;
            if (status.st_uid != ::geteuid())
                through.fileOwner = long(status.st_uid);
            through.names = status.st_nlink;
            refuse(Problem::LinkThrough, through);
        }
        std::deque<std::string> parts = componentsOf(target);
        if (parts.empty())
            failed("open", file, ENOENT);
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
    void refuseHardLinkPlanted(const struct stat& status, const std::string& here) const
    {
        if (status.st_nlink > 1 && othersMayWrite(statusOf(directory, file))) {
            PortFacts named = file;
            named.names = status.st_nlink;
            named.link = here;
            refuse(Problem::SecondName, named);
        }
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
                failed("open", file, error);
            if (!lastLink.empty()) {
                PortFacts dangling = file;
                dangling.link = lastLink;
                dangling.target = here;
                refuse(Problem::DanglingLink, dangling);
            }
            // Never through a link: mknod makes the name itself or fails.
            if (::mknodat(directory.get(), component.c_str(), S_IFREG | mode, 0) != 0 && errno != EEXIST) {
                const int made = errno;
                failed("create", file, made);
            }
            rest.push_front(component); // looked at again, whoever made it
            return {};
        }
        const struct stat status = statusOf(next, file);
        if (S_ISLNK(status.st_mode)) {
            follow(next, status, here, last);
            return {};
        }
        if (last) {
            refuseUnlessOwnRegular(status, file);
            refuseHardLinkPlanted(status, here);
            return next;
        }
        if (!S_ISDIR(status.st_mode))
            failed("open", file, ENOTDIR);
        directory = std::move(next);
        at = here;
        return {};
    }
};

} // namespace

FileDescriptor findRegularFile(const std::string& path, const std::string& what, Links links, bool create,
                               unsigned mode)
{
    PortFacts file;
    file.what = what;
    file.path = path;
    Walk walk{file, links, create, mode_t(mode & 07777), {}, "", componentsOf(path), 0, 0, ""};
    if (walk.rest.empty())
        failed("open", walk.file, ENOENT);
    walk.restartAt(path);
    for (;;) {
        if (FileDescriptor found = walk.step())
            return found;
    }
}

FileDescriptor openFound(const FileDescriptor& found, int flags, const std::string& what, const std::string& path)
{
    PortFacts file;
    file.what = what;
    file.path = path;
    // The descriptor's own entry reaches the file it was made for, whatever
    // the path names now.
    const std::string self = "/proc/self/fd/" + std::to_string(found.get());
    FileDescriptor fd(::open(self.c_str(), (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        PortFacts via = file;
        via.via = self;
        failed("open", via, errno);
    }
    const struct stat looked = statusOf(found, file);
    const struct stat opened = statusOf(fd, file);
    if (looked.st_dev != opened.st_dev || looked.st_ino != opened.st_ino) {
        file.via = self;
        refuse(Problem::ProcElsewhere, file);
    }
    return fd;
}

FileDescriptor openRegularFile(const std::string& path, int flags, const std::string& what, Links links)
{
    return openFound(findRegularFile(path, what, links, (flags & O_CREAT) != 0), flags, what, path);
}

} // namespace portio
