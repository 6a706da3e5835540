// Watches Qt while it starts its platform (connects to the display). Qt ends
// the process with abort() when that fails (no DISPLAY, a display that
// refuses the connection, a platform plugin that cannot start), after the
// port was recorded and driven low. Instead, while a PlatformStart exists,
// such a failure prints one line on stderr saying what is missing, restores
// the port and ends the process with kExitCode. Qt's own messages meanwhile
// are held back, and passed on when the start succeeded.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

class PlatformStart {
public:
    using Restore = void (*)();
    static constexpr int kExitCode = 1;

    explicit PlatformStart(Restore restore);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // What is missing, in one sentence, from the platform asked for
    // (QT_QPA_PLATFORM; empty for Qt's default, X11) and DISPLAY.
    static std::string failureMessage(const std::string& platform, const std::string& display);

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString message;
    };

    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    [[noreturn]] void fail();

    Restore restore_;
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<Held> held_;
};
