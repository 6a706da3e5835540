// The message handler in place while Qt starts.
#include "PlatformStart.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

PlatformStart* watching = nullptr;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

PlatformStart::PlatformStart(Restore restore)
    : restore_(restore)
{
    watching = this;
    previous_ = qInstallMessageHandler(onMessage);
}

PlatformStart::~PlatformStart()
{
    qInstallMessageHandler(previous_);
    watching = nullptr;
    // The start went well: what Qt said meanwhile is told as usual.
    for (const Held& held : held_) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        previous_(held.type, context, held.message);
    }
}

std::string PlatformStart::failureMessage(const std::string& platform, const std::string& display)
{
    const std::string lead = "cannot open the window: ";
    if (!platform.empty() && platform.rfind("xcb", 0) != 0)
        return lead + "the Qt platform \"" + platform +
               "\" (QT_QPA_PLATFORM) cannot be started; unset QT_QPA_PLATFORM on a desktop, or use offscreen";
    if (display.empty())
        return lead + "DISPLAY is not set, so there is no X display to show it on; start Tenvaro from a desktop "
                      "session (over ssh: ssh -X)";
    return lead + "the X display " + display +
           " (DISPLAY) refuses the connection or is not running; over ssh use ssh -X, and under sudo keep "
           "XAUTHORITY (sudo --preserve-env=XAUTHORITY)";
}

void PlatformStart::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    PlatformStart* self = watching;
    if (!self)
        return;
    if (type == QtFatalMsg)
        self->fail();
    const std::lock_guard lock(self->mutex_);
    self->held_.push_back({type, QByteArray(context.category), message});
}

void PlatformStart::fail()
{
    const std::string line =
        "Tenvaro: " + failureMessage(environment("QT_QPA_PLATFORM"), environment("DISPLAY")) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    // The port goes back the ordinary way, with its trace and any fault on
    // stderr; then the process ends without running Qt's half-built exit.
    restore_();
    std::_Exit(kExitCode);
}
