// tenvaro-pins: a live picture of the parallel port's connector.
#include "DesktopPlatform.h"
#include "MonitorLauncher.h"
#include "PortError.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    bool qtReadsArguments = false;
    try {
        qtReadsArguments = MonitorLauncher::beforeQt(argc, argv);
    } catch (const portio::PortError& refused) {
        std::fprintf(stderr, "tenvaro-pins: %s\n", refused.what());
        return refused.exitCode();
    }
    DesktopPlatform::preferX11();
    int qtArgc = qtReadsArguments ? argc : std::min(argc, 1); // the program's name alone otherwise
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("tenvaro-pins"));
    QApplication::setApplicationVersion(QStringLiteral(TENVARO_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    QGuiApplication::setDesktopFileName(QStringLiteral("tenvaro-pins"));
    return MonitorLauncher::run(app, MonitorLauncher::arguments(qtReadsArguments ? qtArgc : argc, argv));
}
