// Which Qt platform list the programs set before Qt starts, from the user's
// QT_QPA_PLATFORM and DISPLAY.
#include "DesktopPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Start {
    const char* name;
    const char* chosenPlatform; // null: unset
    const char* display;        // null: unset
    std::optional<std::string> set;
};

class PlatformChoice : public testing::TestWithParam<Start> {};

TEST_P(PlatformChoice, X11FirstOnlyWhereTheUserChoseNothingAndADisplayIsNamed)
{
    const Start& start = GetParam();
    EXPECT_EQ(DesktopPlatform::choose(start.chosenPlatform, start.display), start.set);
}

// Xwayland and a Wayland compositor both there (GNOME, Plasma): X11, then
// Wayland if the X display cannot be reached.
constexpr const char* kBoth = "xcb;wayland";

INSTANTIATE_TEST_SUITE_P(Starts, PlatformChoice,
                         testing::Values(Start{"display_only", nullptr, ":0", kBoth},                       //
                                         Start{"remote_display", nullptr, "host:10.0", kBoth},              //
                                         Start{"empty_choice_is_no_choice", "", ":0", kBoth},               //
                                         Start{"user_chose_wayland", "wayland", ":0", std::nullopt},        //
                                         Start{"user_chose_xcb", "xcb", ":0", std::nullopt},                //
                                         Start{"user_chose_offscreen", "offscreen", nullptr, std::nullopt}, //
                                         Start{"no_display", nullptr, nullptr, std::nullopt},               //
                                         Start{"empty_display", nullptr, "", std::nullopt}),
                         [](const testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

// The variable Qt reads, as this process sets it.
TEST(PreferX11, SetsQtsVariableOnlyWhenItChooses)
{
    ::setenv("DISPLAY", ":7", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    DesktopPlatform::preferX11();
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), kBoth);

    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    DesktopPlatform::preferX11();
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "wayland");
}

} // namespace
