// The Qt platform a program starts on, chosen before its application object
// is made: X11 first wherever an X display is there (Xwayland on a Wayland
// desktop), since only an X window manager keeps the window where it opens
// and gives it a frame with a close box only; Wayland when there is none.
// A platform the user chose (QT_QPA_PLATFORM) is left as it is.
#pragma once

#include <optional>
#include <string>

class DesktopPlatform {
public:
    // Qt's platform list tried in turn: the second when the first cannot
    // connect.
    static constexpr char kX11First[] = "xcb;wayland";

    // The list to set, from the user's QT_QPA_PLATFORM and DISPLAY (null
    // when unset); nothing when Qt is to be left to its own choice.
    static std::optional<std::string> choose(const char* chosenPlatform, const char* display);

    // Sets QT_QPA_PLATFORM from choose() for this process; before Qt starts.
    static void preferX11();
};
