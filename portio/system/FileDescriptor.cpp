// Closing an owned descriptor.
#include "FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace portio {

void FileDescriptor::reset(int fd) noexcept
{
    if (fd_ >= 0 && fd_ != fd) {
        const int error = errno;
        ::close(fd_);
        errno = error;
    }
    fd_ = fd;
}

} // namespace portio
