// Watches Qt while it starts its platform (connects to the display). Qt ends
// the process with abort() when that fails (no DISPLAY, a display that
// refuses the connection, a platform plugin that cannot start): a core dump
// and lines that do not say what to do, and in Tenvaro after the port was
// recorded and driven low. Instead, while a PlatformStart exists, such a
// failure prints one line on stderr under the program's name saying what is
// missing, runs the program's own undo (Tenvaro puts the port back) and ends
// the process with kExitCode. What Qt and the X library write to stderr
// meanwhile is held back, and passed on when the start succeeded.
#pragma once

#include "FileDescriptor.h"

#include <QtGlobal>

#include <string>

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
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // Puts the real stderr back; returns what was held back (none when
    // nothing was).
    portio::FileDescriptor releaseStderr();
    [[noreturn]] void fail();

    Restore restore_;
    QtMessageHandler previous_ = nullptr;
    portio::FileDescriptor realStderr_; // while stderr is held back
    portio::FileDescriptor held_;       // what was written to it meanwhile
};
