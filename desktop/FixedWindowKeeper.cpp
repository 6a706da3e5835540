// The maximised and full-screen states undone under Wayland.
#include "FixedWindowKeeper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

namespace {

constexpr Qt::WindowStates kLargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

void FixedWindowKeeper::keep(QWidget* window)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        window->installEventFilter(new FixedWindowKeeper(window));
}

FixedWindowKeeper::FixedWindowKeeper(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

bool FixedWindowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::WindowStateChange && (window_->windowState() & kLargeStates)) {
        // Asking the compositor to unmaximise is not enough: Qt has already
        // agreed to the new state, and its next frame, at the fixed size,
        // would come before the compositor's answer.
        window_->hide();
        QTimer::singleShot(0, this, &FixedWindowKeeper::showAgain);
    }
    return false;
}

void FixedWindowKeeper::showAgain()
{
    window_->setWindowState(window_->windowState() & ~kLargeStates);
    // Qt 6.8 gives the window the compositor's size with the state, fixed
    // size or not, and would show it anew at that size: it goes back first.
    window_->resize(window_->minimumSize());
    window_->show();
}
