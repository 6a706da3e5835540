// A failed system call in words: the fix offered follows the kind of
// resource the caller names, whatever the path in the message looks like.
#include "ErrnoMessage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using portio::Resource;

struct FixCase {
    const char* name;
    Resource resource;
    const char* action;
    int error;
    const char* fix; // empty: no fix is offered
};

std::ostream& operator<<(std::ostream& out, const FixCase& c) { return out << c.name; }

class FixFor : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixFor, FollowsTheResourceNotTheText)
{
    const FixCase& c = GetParam();
    const std::string message = portio::errnoMessage(c.resource, c.action, c.error);
    std::string expected = std::string("cannot ") + c.action + ": " + std::strerror(c.error);
    if (*c.fix)
        expected += std::string(" (") + c.fix + ")";
    EXPECT_EQ(message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, FixFor,
    ::testing::Values(
        FixCase{"device_refused", Resource::ParportDevice, "open /dev/parport0", EACCES,
                "add yourself to group lp (sudo adduser $USER lp) and log in again"},
        FixCase{"device_missing", Resource::ParportDevice, "open /dev/parport0", ENOENT,
                "load the parport_pc and ppdev modules (sudo modprobe -a parport_pc ppdev), "
                "or this machine has no parallel port there"},
        // Refused to a user, the fix is the privilege; refused to root, the
        // kernel is locked down and only ppdev is left.
        FixCase{"io_refused", Resource::IoPermission, "reach the port registers at 0x378 directly (ioperm)", EPERM,
                ::geteuid() == 0 ? "the kernel refuses direct port access even to root (it is locked down, e.g. "
                                   "under Secure Boot); use the ppdev way (group lp) instead"
                                 : "direct port access needs root or the CAP_SYS_RAWIO capability; use the ppdev "
                                   "way (group lp) instead"},
        FixCase{"io_not_offered", Resource::IoPermission, "reach the port registers at 0x378 directly (ioperm)", ENOSYS,
                "this kernel or sandbox refuses direct port access; use the ppdev way (group lp)"},
        // A file of the user's whose path merely looks like a device or
        // names ioperm gets the file's fixes.
        FixCase{"file_named_like_a_device_refused", Resource::File, "open the simulated port /home/u/dev/parport0",
                EACCES, "check the permissions of the file and of its directory"},
        FixCase{"file_named_like_a_device_missing", Resource::File, "open the trace file /srv/dev/parport/trace",
                ENOENT, "check that the path exists"},
        FixCase{"file_named_ioperm_not_offered", Resource::File, "open the trace file /tmp/ioperm", ENOSYS, ""},
        FixCase{"any_full_disk", Resource::File, "append to the trace file /tmp/t", ENOSPC, "free some disk space"},
        FixCase{"device_busy", Resource::ParportDevice, "claim /dev/parport0", EBUSY,
                "another program is using it; close that program first"},
        FixCase{"unknown_error", Resource::ParportDevice, "claim /dev/parport0", EIO, ""},
        // Out of processes or memory: only a process of the program's own
        // says what to do about it.
        FixCase{"process_limit", Resource::Process, "start the guard process", EAGAIN,
                "the user's process limit or the machine's memory is used up; close some programs"},
        FixCase{"file_short_of_memory", Resource::File, "open the trace file /tmp/t", ENOMEM, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
