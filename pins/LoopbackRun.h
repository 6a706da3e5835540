// Runs the wiring self-test for the pin monitor: tenvaro-lines check
// --loopback --json as a child process, on the port the monitor shows, so
// that the monitor's own process never drives the port (nor holds the I/O
// permission): the port is taken, guarded and put back by tenvaro-lines, as
// for any of its commands. The program is looked for beside the running one,
// then on PATH.
#pragma once

#include "LoopbackResult.h"
#include "RegisterSource.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <optional>

class LoopbackRun : public QObject {
    Q_OBJECT

public:
    // The test takes milliseconds; a child still running after this is ended
    // (SIGTERM: it puts the port back).
    static constexpr int kTimeoutMs = 10000;

    explicit LoopbackRun(QObject* parent = nullptr);
    ~LoopbackRun() override;

    // tenvaro-lines' path, or empty when there is none to run.
    static QString program();

    // Starts the test with these port variables over the monitor's own
    // environment; finished() follows, also when it cannot start.
    void start(const RegisterSource::PortVariables& variables);
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // After finished(): the result, or why there is none (one line).
    const std::optional<LoopbackResult>& result() const { return result_; }
    const QString& error() const { return error_; }

signals:
    void finished();

private:
    void ended(int exitCode, QProcess::ExitStatus status);
    void fail(const QString& why);

    QProcess process_;
    QTimer deadline_;
    std::optional<LoopbackResult> result_;
    QString error_;
};
