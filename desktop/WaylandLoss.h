// The program's own exit status when its Wayland connection is lost. Qt's
// Wayland platform ends the process itself once the compositor is gone,
// right after a line saying so, with whatever status its release chose (1
// up to Qt 6.4, 255 later). A lost display ends the program with
// kExitCode, as a lost X display does: while a WaylandLoss is installed,
// Qt's line is passed on and the process ends with that status before Qt
// ends it. The port is put back by the guard, as in every ending the process
// has no say in.
#pragma once

#include <QString>
#include <QtGlobal>

class WaylandLoss {
public:
    static constexpr int kExitCode = 1;

    // For the rest of the process's life; message handlers installed later
    // pass messages on to it.
    static void install();

    // Whether Qt's message says the Wayland connection is gone for good:
    // a broken connection, unless QT_WAYLAND_RECONNECT asks Qt to connect
    // again (`reconnect`), or a fatal error, which Qt never survives.
    static bool endsTheProcess(QtMsgType type, const QString& message, bool reconnect);

private:
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
