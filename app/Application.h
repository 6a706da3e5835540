// The application object: the message loop, the display of exceptions, and
// the creation of the main window.
#pragma once

#include <QApplication>
#include <QString>

#include "PortError.h"
#include "SignalBridge.h"

#include <exception>
#include <new>
#include <optional>
#include <string>

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Shows what opening the port left to tell: why it could not be had
    // (then false: the program ends with code 1), or a notice about the port
    // in use.
    bool Initialize(const std::optional<portio::PortError>& failure, const std::string& notice);

    // Creates the main window. `reference` holds the window's address while
    // its constructor runs, so code the constructor calls can already reach
    // the window through it, and is null again if the constructor throws.
    template <typename Form>
    void CreateForm(Form*& reference);

    // Runs the message loop until the main window is closed.
    void Run();

    // Ends the run before the port is restored: the main window is closed
    // (a signal ends the loop with it still shown), and port faults go to
    // stderr from here on, where no message box can hold the ending up. The
    // window object itself stays until the application object goes, so it
    // still exists, closed, while the port is put back.
    void Finish();

    // The exception display: the message with "." appended, under the
    // application's title, with an OK button and the error icon.
    void ShowException(const std::exception& error);

    // A port fault of the start (a register that could not be recorded),
    // already told on stderr when it happened, before Qt: now in a box as
    // every port fault is. Nothing for an empty `message`.
    void ShowStartFault(const std::string& message);

    QString Title() const { return title_; }

    // The executable's file name without its directory, cut at the first
    // ".", everything after the first character in lower case.
    static QString titleFor(const QString& executablePath);

    // Exceptions escaping an event handler are shown and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // Notes an accepted quit, such as the session manager's at logout.
    bool event(QEvent* event) override;

private:
    void showMessage(const QString& text, bool error, bool onStderr = true);
    void closeMessageBoxes();
    void showFault(const QString& text);

    QString title_;
    QWidget* mainForm_ = nullptr;
    SignalBridge* signals_ = nullptr;
    bool endRequested_ = false;
    bool showingFault_ = false;
};

template <typename Form>
void Application::CreateForm(Form*& reference)
{
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    try {
        new (memory) Form();
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    if (!mainForm_)
        mainForm_ = reference;
}
