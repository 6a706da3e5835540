// Start-up messages, the exception display, and the loop.
#include "Application.h"

#include "FixedWindowKeeper.h"
#include "PortAccess.h"
#include "PortMessages.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
    , title_(titleFor(applicationFilePath()))
{
    setApplicationName(title_);
    // The desktop entry's name (tenvaro.desktop): Wayland's app id, by which
    // docks and task lists find the entry's icon and name; X11 matches the
    // entry's StartupWMClass to the window's class, the application name.
    setDesktopFileName(QStringLiteral("tenvaro"));
    // Read as a PNG and nothing else: a QIcon made from a file name without
    // a suffix would first load the shared MIME database to learn its type,
    // and a reader left to guess the format loads every image plugin (gif,
    // ico, jpeg) before the window can be shown.
    QImageReader icon(QStringLiteral(":/MAINICON"), "png");
    icon.setAutoDetectImageFormat(false);
    setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));

    // A signal, the session ending (Qt closes the windows) or the last
    // window closing: every way out leaves the loop, so main returns and
    // the port is restored after it.
    signals_ = new SignalBridge(this);
    connect(signals_, &SignalBridge::endRequested, this, [this] {
        endRequested_ = true;
        // Before the main loop runs, quit() does nothing, and a message box
        // (a refused port at start, a fault, an exception) would keep the
        // program waiting for a click the signal is meant to replace.
        closeMessageBoxes();
        quit();
    });

    portio::setFaultHandler([this](const std::string& message) { showFault(QString::fromStdString(message)); });
}

Application::~Application()
{
    // The handler reaches into Qt, which is going now.
    portio::setFaultHandler(nullptr);
    delete mainForm_;
}

QString Application::titleFor(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

bool Application::Initialize(const std::optional<portio::PortError>& failure, const std::string& notice)
{
    // Those told on stderr ended the process before Qt started.
    if (failure) {
        showMessage(QString::fromStdString(portio::describe(*failure).text()), true);
        return false;
    }
    if (!notice.empty())
        showMessage(QString::fromStdString(notice), false);
    return true;
}

void Application::Run()
{
    // A signal that came while Qt was starting has waited in the pipe.
    signals_->drain();
    if (endRequested_)
        return; // asked to end before the loop started
    if (mainForm_) {
        FixedWindowKeeper::keep(mainForm_);
        mainForm_->show();
    }
    exec();
}

void Application::Finish()
{
    portio::setFaultHandler(nullptr);
    if (mainForm_)
        mainForm_->hide();
}

void Application::ShowException(const std::exception& error)
{
    // A port's failure in the user's words; any other exception is a fault
    // of the program's own, told as the library gives it.
    if (const auto* refused = dynamic_cast<const portio::PortError*>(&error))
        showMessage(QString::fromStdString(portio::describe(*refused).text()), true);
    else
        showMessage(QString::fromLocal8Bit(error.what()) + QLatin1Char('.'), true);
}

void Application::closeMessageBoxes()
{
    for (QWidget* widget : topLevelWidgets()) {
        if (widget->isVisible() && widget->isModal())
            widget->close();
    }
}

void Application::ShowStartFault(const std::string& message)
{
    if (!message.empty())
        showMessage(QString::fromStdString(message), true, false);
}

void Application::showMessage(const QString& text, bool error, bool onStderr)
{
    // Also on stderr, for whoever started the program from a terminal.
    if (onStderr)
        std::fputs(portio::underName(title_.toStdString(), text.toStdString()).c_str(), stderr);
    if (endRequested_)
        return; // on the way out: a box would only hold the ending up
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Warning, title_, text, QMessageBox::Ok);
    // Messages carry file names and other processes' names, which anyone
    // may choose: never taken for markup.
    box.setTextFormat(Qt::PlainText);
    FixedWindowKeeper::keep(&box);
    box.exec();
}

void Application::showFault(const QString& text)
{
    // Port faults come from inside a click; one box at a time is enough, and
    // the window stays usable underneath it.
    if (showingFault_) {
        std::fputs(portio::underName(title_.toStdString(), text.toStdString()).c_str(), stderr);
        return;
    }
    showingFault_ = true;
    showMessage(text, true);
    showingFault_ = false;
}

bool Application::event(QEvent* event)
{
    const bool handled = QApplication::event(event);
    // Qt ends only the loops that run now; one that arrives while a start-up
    // message box is up (logging out at that moment) must also keep the main
    // loop from starting, or the program would outlive its session.
    if (event->type() == QEvent::Quit && event->isAccepted())
        endRequested_ = true;
    return handled;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    return false;
}
