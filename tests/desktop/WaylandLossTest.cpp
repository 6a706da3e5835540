// Which of Qt's messages end the program with its own status for a lost
// Wayland compositor: the lines Qt 6.4 and Qt 6.8 write when the connection
// goes, in the main thread and in the event thread, and lines that must not.
#include "WaylandLoss.h"

#include <gtest/gtest.h>

namespace {

struct Said {
    const char* name;
    QtMsgType type;
    const char* message;
    bool reconnect; // QT_WAYLAND_RECONNECT set
    bool ends;
};

class QtSays : public testing::TestWithParam<Said> {};

TEST_P(QtSays, TheProgramEndsOnlyWhenQtWillEndIt)
{
    const Said& said = GetParam();
    EXPECT_EQ(WaylandLoss::endsTheProcess(said.type, QString::fromUtf8(said.message), said.reconnect), said.ends);
}

constexpr const char* kBroke = "The Wayland connection broke. Did the Wayland compositor die?";
constexpr const char* kBrokeReading =
    "The Wayland connection broke during blocking read event. Did the Wayland compositor die?";
constexpr const char* kFatal = "The Wayland connection experienced a fatal error: Protocol error";
constexpr const char* kFatalReading =
    "The Wayland connection experienced a fatal error during blocking read event: Broken pipe";

INSTANTIATE_TEST_SUITE_P(
    Messages, QtSays,
    testing::Values(Said{"broke", QtWarningMsg, kBroke, false, true},
                    Said{"broke_while_reading", QtWarningMsg, kBrokeReading, false, true},
                    Said{"fatal_error", QtWarningMsg, kFatal, false, true},
                    Said{"fatal_error_while_reading", QtWarningMsg, kFatalReading, false, true},
                    // Qt connects again instead of ending the process.
                    Said{"broke_with_reconnect", QtWarningMsg, kBroke, true, false},
                    Said{"broke_while_reading_with_reconnect", QtWarningMsg, kBrokeReading, true, false},
                    Said{"fatal_error_with_reconnect", QtWarningMsg, kFatal, true, true},
                    Said{"other_warning", QtWarningMsg, "QWidget::setMinimumSize: negative size", false, false},
                    Said{"same_words_as_debug", QtDebugMsg, kBroke, false, false},
                    Said{"quoted_later", QtWarningMsg, "qt.qpa: The Wayland connection broke", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
