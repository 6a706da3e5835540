// The trace decorator.
#include "TracingPort.h"

#include "ErrnoMessage.h"
#include "PortAccess.h"
#include "RegularFile.h"

#include <cerrno>
#include <unistd.h>

namespace portio {
namespace {

// Upper-case hex digits of `value`, at least `width` of them.
char* putHex(char* out, std::uint32_t value, int width) noexcept
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 8);
    while (count < width)
        digits[count++] = '0';
    *out++ = '0';
    *out++ = 'x';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

} // namespace

TracingPort::TracingPort(std::unique_ptr<PortBackend> inner, const std::string& tracePath)
    : inner_(std::move(inner))
    , path_(tracePath)
{
    fd_ = openRegularFile(tracePath, kOpenFlags, kWhat, Links::Follow);
}

TracingPort::~TracingPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t TracingPort::formatLine(char kind, std::uint32_t address, std::uint8_t value, char* line) noexcept
{
    // Hand-made rather than snprintf, which a signal handler may not call.
    char* out = line;
    *out++ = kind;
    *out++ = ' ';
    out = putHex(out, address, 1);
    *out++ = ' ';
    out = putHex(out, value, 2);
    *out++ = '\n';
    return std::size_t(out - line);
}

std::uint8_t TracingPort::read(std::uint32_t address)
{
    const std::uint8_t value = inner_->read(address);
    appendOrStop('R', address, value);
    return value;
}

void TracingPort::write(std::uint32_t address, std::uint8_t value)
{
    inner_->write(address, value);
    appendOrStop('W', address, value);
}

void TracingPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    inner_->emergencyWrite(address, value);
    append('W', address, value);
}

bool TracingPort::append(char kind, std::uint32_t address, std::uint8_t value) noexcept
{
    if (stopped_.load())
        return true;
    char line[kLineSize];
    const std::size_t length = formatLine(kind, address, value, line);
    ssize_t written = 0;
    while (written < ssize_t(length)) {
        const ssize_t more = ::write(fd_, line + written, length - std::size_t(written));
        if (more <= 0)
            break;
        written += more;
    }
    if (written == ssize_t(length))
        return true;
    if (written > 0) {
        // A disk that filled up mid-line: take the piece back, so the trace
        // keeps whole lines only.
        const int error = errno;
        if (const off_t end = ::lseek(fd_, 0, SEEK_CUR); end >= written)
            (void)!::ftruncate(fd_, end - written);
        errno = error;
    }
    return false;
}

void TracingPort::appendOrStop(char kind, std::uint32_t address, std::uint8_t value)
{
    if (append(kind, address, value))
        return;
    const int error = errno;
    // A half-written trace is worse than a short one: stop, and say so once.
    stopped_.store(true);
    reportFault(errnoMessage("append to " + std::string(kWhat) + " " + path_, error) +
                "; the trace stops here, the port goes on");
}

} // namespace portio
