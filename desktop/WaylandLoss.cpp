// The message handler that ends the process when Qt says its Wayland
// connection is lost.
#include "WaylandLoss.h"

#include <cstdlib>

namespace {

QtMessageHandler previous = nullptr;

} // namespace

void WaylandLoss::install() { previous = qInstallMessageHandler(onMessage); }

bool WaylandLoss::endsTheProcess(QtMsgType type, const QString& message, bool reconnect)
{
    // Qt's Wayland platform words every loss of its connection this way, in
    // the main thread and in its event thread alike.
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The Wayland connection ")))
        return false;
    return message.contains(QLatin1String("fatal error")) || !reconnect;
}

void WaylandLoss::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previous)
        previous(type, context, message); // Qt's line says what happened
    if (endsTheProcess(type, message, qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT")))
        std::_Exit(kExitCode);
}
