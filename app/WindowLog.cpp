// The main window's hiding and destruction, appended to a file.
#include "WindowLog.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The main window's object name (TParPortDemo's).
constexpr char kWindowName[] = "ParPortDemo";

void append(const QString& path, const char* line)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::string text = std::string(line) + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

WindowLog::WindowLog(QApplication& application)
    : path_(qEnvironmentVariable("TENVARO_TEST_WINDOW_LOG"))
{
    if (!path_.isEmpty())
        application.installEventFilter(this);
}

bool WindowLog::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && window->isWindow() && window->objectName() == QLatin1String(kWindowName)) {
        if (event->type() == QEvent::Show && !watching_) {
            watching_ = true;
            // No receiver: the connection outlives this log, which goes
            // before the application object frees the window.
            QObject::connect(window, &QObject::destroyed, [path = path_] { append(path, "window destroyed"); });
        } else if (event->type() == QEvent::Hide) {
            append(path_, "window hidden");
        }
    }
    return QObject::eventFilter(watched, event);
}
