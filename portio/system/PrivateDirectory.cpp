// Finding, or making, this user's private directory.
#include "PrivateDirectory.h"

#include "PortError.h"
#include "PrintableText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace portio {
namespace {

constexpr mode_t kPrivateMode = 0700;

// A directory of this user's that nobody else may write, looked at without
// following a link. One of this user's with looser permissions (say, after
// a chmod) is made private again: only its owner could have changed it, and
// in a sticky /tmp only its owner can replace it.
bool ownPrivate(const std::string& path)
{
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(path.c_str(), kPrivateMode) == 0;
}

bool usableRuntimeDirectory(const char* path)
{
    struct stat status = {};
    return path && *path == '/' && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// This user's tenvaro-UID-XXXXXX directories in `temporary`, in name order.
std::vector<std::string> ownAlternatives(const std::string& temporary, const std::string& prefix)
{
    std::vector<std::string> found;
    if (DIR* listing = ::opendir(temporary.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0 && ownPrivate(temporary + "/" + name))
                found.push_back(temporary + "/" + name);
        }
        ::closedir(listing);
    }
    std::sort(found.begin(), found.end());
    return found;
}

[[noreturn]] void cannotMake(const std::string& path, int error)
{
    PortFacts facts;
    facts.what = "the private directory";
    facts.path = path;
    throw PortError::systemCall(PortError::Kind::Unavailable, "make", facts, error);
}

} // namespace

std::string privateDirectory(const std::string& temporary)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usableRuntimeDirectory(runtime))
        return runtime;
    std::string own = temporary + "/tenvaro-" + std::to_string(::geteuid());
    if (ownPrivate(own))
        return own;
    if (::mkdir(own.c_str(), kPrivateMode) == 0) {
        if (ownPrivate(own))
            return own;
    } else if (const int error = errno; error != EEXIST) {
        cannotMake(own, error);
    }
    // Someone else's thing has the name: one of this user's beside it.
    const std::string prefix = "tenvaro-" + std::to_string(::geteuid()) + "-";
    if (const std::vector<std::string> others = ownAlternatives(temporary, prefix); !others.empty())
        return others.front();
    std::string pattern = temporary + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        cannotMake(pattern, error);
    }
    return pattern;
}

} // namespace portio
