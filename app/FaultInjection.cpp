// The injected crashes.
#include "FaultInjection.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <exception>

FaultInjection::FaultInjection(QApplication& application)
    : crash_(qEnvironmentVariable("TENVARO_TEST_CRASH"))
{
    if (!crash_.isEmpty())
        application.installEventFilter(this);
}

bool FaultInjection::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_X) {
        if (crash_ == QLatin1String("segv")) {
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        } else if (crash_ == QLatin1String("abort")) {
            std::abort();
        } else if (crash_ == QLatin1String("terminate")) {
            std::terminate();
        }
    }
    return QObject::eventFilter(watched, event);
}
