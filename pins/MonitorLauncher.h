// Reads the command line and the environment, opens the port to watch and
// runs the monitor's window.
//
// Exit codes: 0 after the window closes; 1 when the port asked for cannot be
// had; 2 for a bad option or environment value (nothing touched then).
#pragma once

#include "PortError.h"
#include "RegisterSource.h"

#include <QString>
#include <QStringList>

#include <memory>

class QApplication;

struct LaunchPlan {
    std::unique_ptr<RegisterSource> source; // null when the start failed
    QString message;                        // printed to stderr (or stdout for help)
    int exitCode = 0;
};

class MonitorLauncher {
public:
    static constexpr int kPortUnavailable = portio::PortError::exitCode(portio::PortError::Kind::Unavailable);
    static constexpr int kBadConfiguration = portio::PortError::exitCode(portio::PortError::Kind::BadConfiguration);

    // Before Qt starts. With --direct among the arguments, takes the real
    // port's registers; then, whatever the port, gives up borrowed root (see
    // PrivilegeDrop.h), so that neither Qt nor the files the user names are
    // reached as root; plan() then watches the port taken here. A drop that
    // fails throws portio::PortError (PrivilegesKept): the program ends
    // with its message and exit code. True when Qt may read the command
    // line; false while the process stays privileged (root logged in
    // directly), since Qt's options (-platformpluginpath) load code.
    static bool beforeQt(int argc, const char* const* argv);

    // The command line as plan() takes it: `argc` and `argv` as main got
    // them, or as Qt left them when it read its own options.
    static QStringList arguments(int argc, const char* const* argv);

    // Whether these arguments (argv[0] first) ask only for the help or the
    // version, which need no display: Qt may then start without one.
    static bool onlyAnswers(const QStringList& arguments);

    // The port to watch for these arguments (argv[0] first), or why not.
    static LaunchPlan plan(const QStringList& arguments);
    static int run(QApplication& app, const QStringList& arguments);
};
