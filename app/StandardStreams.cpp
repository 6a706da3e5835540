// Fills descriptors 0-2 where they are closed.
#include "StandardStreams.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void StandardStreams::openWhereClosed()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number: this one, as the lower ones
        // are open by now.
        portio::FileDescriptor opened(::open("/dev/null", O_RDWR));
        if (opened.get() == fd)
            opened.release(); // kept as the stream; any other number (cannot happen) is closed
    }
}
