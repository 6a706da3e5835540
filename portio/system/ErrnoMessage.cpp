// One place that knows which fix goes with which failure.
#include "ErrnoMessage.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace portio {
namespace {

const char* permissionFix(Resource resource)
{
    switch (resource) {
    case Resource::ParportDevice:
        return "add yourself to group lp (sudo adduser $USER lp) and log in again";
    case Resource::IoPermission:
        // Root refused too: the kernel is locked down (as with Secure Boot).
        if (::geteuid() == 0)
            return "the kernel refuses direct port access even to root (it is locked down, e.g. under Secure "
                   "Boot); use the ppdev way (group lp) instead";
        return "direct port access needs root or the CAP_SYS_RAWIO capability; "
               "use the ppdev way (group lp) instead";
    case Resource::Process:
        return nullptr;
    case Resource::File:
        break;
    }
    return "check the permissions of the file and of its directory";
}

const char* missingFix(Resource resource)
{
    switch (resource) {
    case Resource::ParportDevice:
        return "load the parport_pc and ppdev modules (sudo modprobe -a parport_pc ppdev), "
               "or this machine has no parallel port there";
    case Resource::IoPermission:
    case Resource::Process:
        return nullptr; // names no path
    case Resource::File:
        break;
    }
    return "check that the path exists";
}

const char* fixFor(Resource resource, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return permissionFix(resource);
    case ENOSYS:
        if (resource == Resource::IoPermission)
            return "this kernel or sandbox refuses direct port access; use the ppdev way (group lp)";
        return nullptr;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return missingFix(resource);
    case EBUSY:
        return "another program is using it; close that program first";
    case EROFS:
        return "choose a file on a writable file system";
    case ENOSPC:
    case EDQUOT:
        return "free some disk space";
    case EISDIR:
        return "give the path of a file, not of a directory";
    case EAGAIN:
    case ENOMEM:
        if (resource == Resource::Process)
            return "the user's process limit or the machine's memory is used up; close some programs";
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

std::string errnoMessage(Resource resource, const std::string& action, int error)
{
    std::string message = "cannot " + action + ": " + std::strerror(error);
    if (const char* fix = fixFor(resource, error))
        message += " (" + std::string(fix) + ")";
    return message;
}

} // namespace portio
