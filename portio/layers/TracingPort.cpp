// The trace decorator.
#include "TracingPort.h"

#include "FaultReport.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrintableText.h"
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace portio {
namespace {

constexpr const char* kWhat = "the trace file";

} // namespace

FileDescriptor TracingPort::openTrace(const std::string& tracePath)
{
    return openRegularFile(tracePath, O_WRONLY | O_APPEND | O_CREAT, kWhat, Links::Follow);
}

TracingPort::TracingPort(std::unique_ptr<PortBackend> inner, FileDescriptor trace, std::string tracePath)
    : inner_(std::move(inner))
    , path_(std::move(tracePath))
    , fd_(std::move(trace))
{
}

TracingPort::TracingPort(std::unique_ptr<PortBackend> inner, const std::string& tracePath)
    : TracingPort(std::move(inner), openTrace(tracePath), tracePath)
{
}

std::optional<std::uint8_t> TracingPort::tryRead(std::uint32_t address)
{
    const std::optional<std::uint8_t> value = inner_->tryRead(address);
    if (value) {
        appendOrStop(append('R', address, *value));
    } else {
        // Shown as failed, not as the 0xFF the caller gets instead of a value.
        char line[kTraceLineSize];
        appendOrStop(appendLine(line, formatFailedReadLine(address, line)));
    }
    return value;
}

void TracingPort::write(std::uint32_t address, std::uint8_t value)
{
    inner_->write(address, value);
    appendOrStop(append('W', address, value));
}

void TracingPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    inner_->emergencyWrite(address, value);
    append('W', address, value);
}

bool TracingPort::append(char kind, std::uint32_t address, std::uint8_t value) noexcept
{
    // Into a buffer on the stack, not a string: a signal handler may be here.
    char line[kTraceLineSize];
    return appendLine(line, formatTraceLine(kind, address, value, line));
}

bool TracingPort::appendLine(char* line, std::size_t length) noexcept
{
    if (stopped_.load())
        return true;
    line[length++] = '\n';
    ssize_t written = 0;
    while (written < ssize_t(length)) {
        const ssize_t more = ::write(fd_.get(), line + written, length - std::size_t(written));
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
        if (const off_t end = ::lseek(fd_.get(), 0, SEEK_CUR); end >= written)
            (void)!::ftruncate(fd_.get(), end - written);
        errno = error;
    }
    return false;
}

void TracingPort::appendOrStop(bool appended)
{
    if (appended)
        return;
    const int error = errno;
    // A half-written trace is worse than a short one: stop, and say so once.
    stopped_.store(true);
    PortFacts file;
    file.what = kWhat;
    file.path = path_;
    reportFault(traceStoppedMessage(file, error));
}

} // namespace portio
