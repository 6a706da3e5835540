// One open file descriptor, owned: closed when its owner goes, moved but
// never copied, so no path through the code leaks or closes it twice.
#pragma once

#include <utility>

namespace portio {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes `fd` over; a negative one stands for none.
    explicit FileDescriptor(int fd) noexcept
        : fd_(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the one held, if any, and takes `fd` over. errno is kept, so a
    // caller may still read the error of the call that failed before.
    void reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

} // namespace portio
