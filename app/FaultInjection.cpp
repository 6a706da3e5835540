// The injected crashes.
#include "FaultInjection.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <exception>
#include <sys/mman.h>
#include <unistd.h>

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
            // A page nobody may touch: a real fault, which the sanitizers'
            // checks of null pointers would otherwise report first.
            void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile char*>(page) = 1;
        } else if (crash_ == QLatin1String("abort")) {
            std::abort();
        } else if (crash_ == QLatin1String("terminate")) {
            std::terminate();
        } else if (crash_ == QLatin1String("exit")) {
            ::_exit(1);
        }
    }
    return QObject::eventFilter(watched, event);
}
