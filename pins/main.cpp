// tenvaro-pins: a live picture of the parallel port's connector.
#include "DesktopPlatform.h"
#include "MonitorLauncher.h"
#include "PlatformStart.h"
#include "PortError.h"
#include "PortMessages.h"
#include "ProgramName.h"
#include "WaylandEnding.h"
#include "WaylandLoss.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char* argv[])
{
    portio::setProgramName("tenvaro-pins"); // in the port layer's advice too
    bool qtReadsArguments = false;
    try {
        qtReadsArguments = MonitorLauncher::beforeQt(argc, argv);
    } catch (const portio::PortError& refused) {
        std::fputs(portio::underName("tenvaro-pins", portio::describe(refused).text()).c_str(), stderr);
        return refused.exitCode();
    }
    DesktopPlatform::preferX11();
    if (MonitorLauncher::onlyAnswers(MonitorLauncher::arguments(argc, argv)))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);          // the help or the version, over ssh without -X too
    int qtArgc = qtReadsArguments ? argc : std::min(argc, 1); // the program's name alone otherwise
    WaylandLoss::install();
    // Without a display: one line saying what is missing, not Qt's abort.
    std::optional<PlatformStart> platformStart(std::in_place, [] {});
    QApplication app(qtArgc, argv);
    platformStart.reset();
    QApplication::setApplicationName(QStringLiteral("tenvaro-pins"));
    QApplication::setApplicationVersion(QStringLiteral(TENVARO_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    QGuiApplication::setDesktopFileName(QStringLiteral("tenvaro-pins"));
    const int code = MonitorLauncher::run(app, MonitorLauncher::arguments(qtReadsArguments ? qtArgc : argc, argv));
    WaylandEnding::endWithoutTeardown(code);
    return code;
}
