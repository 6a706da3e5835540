// The self-test in a child process.
#include "LoopbackRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

constexpr const char* kProgram = "tenvaro-lines";
// tenvaro-lines' exit statuses with a report: every wire right, and not.
constexpr int kAllRight = 0;
constexpr int kWiringFaulty = 3;

// The first line the child said on stderr, or what became of it.
QString firstLine(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            return QString::fromLocal8Bit(line.trimmed());
    return {};
}

} // namespace

LoopbackRun::LoopbackRun(QObject* parent)
    : QObject(parent)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, &process_, &QProcess::terminate);
    connect(&process_, &QProcess::finished, this, &LoopbackRun::ended);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(tr("%1 could not be started: %2").arg(QLatin1String(kProgram), process_.errorString()));
    });
}

LoopbackRun::~LoopbackRun()
{
    // A test still running is ended the way that puts the port back, and
    // tells nobody: the window it would tell is going.
    disconnect(&process_, nullptr, this, nullptr);
    if (running()) {
        process_.terminate();
        process_.waitForFinished(kTimeoutMs);
    }
}

QString LoopbackRun::program()
{
    QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kProgram));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QLatin1String(kProgram));
}

void LoopbackRun::start(const RegisterSource::PortVariables& variables)
{
    result_.reset();
    error_.clear();
    const QString path = program();
    if (path.isEmpty()) {
        fail(tr("%1 was found neither beside this program nor on PATH").arg(QLatin1String(kProgram)));
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) {
        if (value.empty())
            environment.remove(QString::fromStdString(name));
        else
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process_.setProcessEnvironment(environment);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start(path, {QStringLiteral("check"), QStringLiteral("--loopback"), QStringLiteral("--json")});
    deadline_.start(kTimeoutMs);
}

void LoopbackRun::fail(const QString& why)
{
    deadline_.stop();
    error_ = why;
    emit finished();
}

void LoopbackRun::ended(int exitCode, QProcess::ExitStatus status)
{
    deadline_.stop();
    const QByteArray said = process_.readAllStandardError();
    const QByteArray report = process_.readAllStandardOutput();
    if (status == QProcess::NormalExit && (exitCode == kAllRight || exitCode == kWiringFaulty))
        result_ = LoopbackResult::fromJson(report);
    if (!result_) {
        error_ = firstLine(said);
        if (error_.isEmpty())
            error_ = status == QProcess::NormalExit
                         ? tr("%1 ended with status %2 and no report").arg(QLatin1String(kProgram)).arg(exitCode)
                         : tr("%1 did not finish").arg(QLatin1String(kProgram));
    }
    emit finished();
}
