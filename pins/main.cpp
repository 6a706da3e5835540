// tenvaro-pins: a live picture of the parallel port's connector.
#include "MonitorLauncher.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>

int main(int argc, char* argv[])
{
    const bool qtReadsArguments = MonitorLauncher::beforeQt(argc, argv);
    int qtArgc = qtReadsArguments ? argc : std::min(argc, 1); // the program's name alone otherwise
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("tenvaro-pins"));
    QApplication::setApplicationVersion(QStringLiteral(TENVARO_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    QGuiApplication::setDesktopFileName(QStringLiteral("tenvaro-pins"));
    return MonitorLauncher::run(app, MonitorLauncher::arguments(qtReadsArguments ? qtArgc : argc, argv));
}
