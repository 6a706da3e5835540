// The choice of Qt platform before Qt starts.
#include "DesktopPlatform.h"

#include <cstdlib>

std::optional<std::string> DesktopPlatform::choose(const char* chosenPlatform, const char* display)
{
    // Qt reads an empty QT_QPA_PLATFORM as unset, and so does this.
    if (chosenPlatform && *chosenPlatform)
        return std::nullopt;
    // Without DISPLAY, xcb could only fail, and say so on stderr, before
    // Qt went on to Wayland.
    if (!display || !*display)
        return std::nullopt;
    return kX11First;
}

void DesktopPlatform::preferX11()
{
    if (const std::optional<std::string> list = choose(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY")))
        ::setenv("QT_QPA_PLATFORM", list->c_str(), 1);
}
