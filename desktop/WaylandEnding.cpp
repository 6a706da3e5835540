// Ending the process on Wayland without Qt's teardown.
#include "WaylandEnding.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

void WaylandEnding::endWithoutTeardown(int code)
{
    // "wayland", "wayland-egl": whichever of Qt's Wayland platforms runs.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    std::fflush(nullptr);
    std::_Exit(code);
}
