// Writing to stderr without waiting.
#include "QuietStderr.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portio {
namespace {

// A descriptor of stderr of this process's own. A regular file never makes
// a writer wait, and opening it again could be refused to a process that
// gave up the rights it was opened with: a duplicate. Anything else (a pipe,
// a terminal) is opened again with O_NONBLOCK, which then reaches nobody
// else sharing the original.
FileDescriptor nonBlockingStderr()
{
    struct stat status = {};
    if (::fstat(STDERR_FILENO, &status) != 0)
        return {};
    if (S_ISREG(status.st_mode))
        return FileDescriptor(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    return FileDescriptor(::open("/proc/self/fd/2", O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

} // namespace

void sayWithoutWaiting(const std::string& text)
{
    if (const FileDescriptor out = nonBlockingStderr())
        (void)!::write(out.get(), text.data(), text.size());
    else // a socket, which /proc does not open again
        (void)!::send(STDERR_FILENO, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

} // namespace portio
