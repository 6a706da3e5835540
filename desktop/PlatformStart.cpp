// The message handler and the held-back stderr while Qt starts.
#include "PlatformStart.h"

#include "PortMessages.h"
#include "PortText.h"
#include "PrintableText.h"
#include "ProgramName.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

PlatformStart* watching = nullptr;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void copyAll(int from, int to)
{
    char buffer[4096];
    ssize_t got = 0;
    ::lseek(from, 0, SEEK_SET);
    while ((got = ::read(from, buffer, sizeof buffer)) > 0) {
        if (::write(to, buffer, size_t(got)) != got)
            return; // stderr gone: nobody to tell
    }
}

} // namespace

PlatformStart::PlatformStart(Restore restore)
    : restore_(restore)
{
    // Held in memory: writing there never blocks and never fails for want
    // of a reader.
    std::fflush(stderr);
    held_.reset(::memfd_create("tenvaro-platform-start", MFD_CLOEXEC));
    if (held_)
        realStderr_.reset(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!realStderr_ || ::dup2(held_.get(), STDERR_FILENO) < 0) {
        realStderr_.reset();
        held_.reset();
    }
    watching = this;
    previous_ = qInstallMessageHandler(onMessage);
}

PlatformStart::~PlatformStart()
{
    qInstallMessageHandler(previous_);
    watching = nullptr;
    // The start went well: what was said meanwhile is told as usual.
    if (const portio::FileDescriptor held = releaseStderr())
        copyAll(held.get(), STDERR_FILENO);
}

portio::FileDescriptor PlatformStart::releaseStderr()
{
    if (!realStderr_)
        return {};
    std::fflush(stderr);
    ::dup2(realStderr_.get(), STDERR_FILENO);
    realStderr_.reset();
    return std::move(held_);
}

std::string PlatformStart::failureMessage(const std::string& platform, const std::string& display)
{
    // Two lines, as every message: what is missing, then the fix.
    const std::string lead = "cannot open the window: ";
    if (!platform.empty() && platform.rfind("xcb", 0) != 0)
        return lead + "the Qt platform \"" + portio::printable(platform) +
               "\" (QT_QPA_PLATFORM) cannot be started\nunset QT_QPA_PLATFORM on a desktop, or use offscreen";
    if (display.empty())
        return lead + "DISPLAY is not set, so there is no X display\nstart " + portio::programName() +
               " from a desktop session; over ssh: ssh -X";
    return lead + "the X display " + portio::printable(display) +
           " (DISPLAY) refuses the connection or is not running\n"
           "over ssh use ssh -X; under sudo keep XAUTHORITY: sudo --preserve-env=XAUTHORITY";
}

void PlatformStart::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    PlatformStart* self = watching;
    if (self && type == QtFatalMsg)
        self->fail();
    if (self)
        self->previous_(type, context, message);
}

void PlatformStart::fail()
{
    // Qt's and the X library's own lines about it are dropped: this one
    // says what is missing.
    releaseStderr(); // and drops what was held
    const std::string line = portio::underName(portio::programName(),
                                               failureMessage(environment("QT_QPA_PLATFORM"), environment("DISPLAY")));
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    // What the program undoes goes the ordinary way (Tenvaro's port, with
    // its trace and any fault on stderr); then the process ends without
    // running Qt's half-built exit.
    restore_();
    std::_Exit(kExitCode);
}
