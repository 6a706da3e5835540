// Fills descriptors 0-2 where they are closed.
#include "StandardStreams.h"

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
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
            ::close(opened); // cannot happen; never keep a stray descriptor
    }
}
