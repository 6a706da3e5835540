// The pin monitor's window: the connector picture kept up to date with a
// port, and clicks on status inputs turned into changes of that port; and
// the wiring self-test with a loopback plug, run by tenvaro-lines in a child
// process (LoopbackRun), its verdicts painted on the pins.
#pragma once

#include "RegisterSource.h"

#include <QWidget>

#include <memory>

class ConnectorView;
class LoopbackRun;
class PortFileWatcher;
class QLabel;
class QPushButton;
class QTimer;

class PinMonitor : public QWidget {
    Q_OBJECT

public:
    // A real port cannot announce changes, so it is read this often instead.
    static constexpr int kPollMs = 100;

    explicit PinMonitor(std::unique_ptr<RegisterSource> source, QWidget* parent = nullptr);
    ~PinMonitor() override;

    ConnectorView* view() const { return view_; }
    PortFileWatcher* watcher() const { return watcher_; }
    // The self-test's button (disabled while a test runs, and for a port
    // tenvaro-lines cannot reach), its line of outcome, and its run.
    QPushButton* testButton() const { return testButton_; }
    QLabel* testOutcome() const { return testOutcome_; }
    LoopbackRun* loopback() const { return loopback_; }

    // Reads the port again and redraws what changed.
    void refresh();

private:
    void toggleInput(int number);
    void showWarning(const QString& text);
    void startTest();
    void testFinished();

    std::unique_ptr<RegisterSource> source_;
    ConnectorView* view_;
    PortFileWatcher* watcher_ = nullptr;
    QTimer* poll_ = nullptr;
    QPushButton* testButton_;
    QLabel* testOutcome_;
    LoopbackRun* loopback_;
};
