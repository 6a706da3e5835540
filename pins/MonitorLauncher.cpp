// Start-up of tenvaro-pins.
#include "MonitorLauncher.h"

#include "DirectPortReader.h"
#include "FixedWindowKeeper.h"
#include "HeldPortSource.h"
#include "ParportDirectory.h"
#include "PinMonitor.h"
#include "PortChoice.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrivilegeDrop.h"
#include "SimulatedPort.h"
#include "SimulatedPortFile.h"

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

LaunchPlan stop(const QString& message, int exitCode)
{
    LaunchPlan plan;
    plan.message = message;
    plan.exitCode = exitCode;
    return plan;
}

// A refusal's lines on stderr, each under the program's name.
QString toldOnStderr(const portio::Message& refused)
{
    return QString::fromStdString(portio::underName("tenvaro-pins", refused.text()));
}

// The file named, or the default one, whose name anyone can guess, so it is
// never taken through a symbolic link, as Tenvaro does.
struct SimulatedPortPath {
    QString path;
    portio::Links links = portio::Links::Follow;
};

// Throws portio::PortError when the default file's directory cannot be had.
SimulatedPortPath simulatedPortPath(const QCommandLineParser& parser, const portio::ChosenPort& port)
{
    if (parser.isSet(QStringLiteral("sim")))
        return {parser.value(QStringLiteral("sim"))};
    const QString fromEnvironment = qEnvironmentVariable("TENVARO_PORTIO_SIM");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    return {QString::fromStdString(portio::SimulatedPort::defaultPath(port)), portio::Links::Refuse};
}

LaunchPlan openSimulated(const QCommandLineParser& parser, const portio::ChosenPort& port)
{
    try {
        const SimulatedPortPath file = simulatedPortPath(parser, port);
        LaunchPlan plan;
        plan.source = std::make_unique<SimulatedPortFile>(file.path.toStdString(), port, file.links);
        return plan;
    } catch (const portio::PortError& e) {
        portio::Message refused = portio::describe(e);
        refused.fix = "set TENVARO_PORTIO_SIM or --sim to a writable file path";
        return stop(toldOnStderr(refused), MonitorLauncher::kBadConfiguration);
    }
}

// The port Tenvaro drives by default too; when that is not 0x378, the line
// saying which, once.
portio::ChosenPort chosenPort()
{
    static bool told = false;
    portio::PortChoice::Choice choice =
        portio::PortChoice::choose(std::getenv(portio::PortChoice::kVariable), portio::ParportDirectory());
    if (!choice.note.empty() && !std::exchange(told, true))
        std::fprintf(stderr, "tenvaro-pins: %s\n", choice.note.c_str());
    return choice.port;
}

// The real port TENVARO_PORT chooses, taken once: by beforeQt while
// root was still there, else when the plan first asks. A port a program of
// this user's drives is read through that program's port owner; any other
// directly.
struct TakenPort {
    std::optional<portio::PortError> refused; // why it cannot be read
    std::unique_ptr<RegisterSource> source;
    DirectPortReader* direct = nullptr; // the source, when it reads directly
};

TakenPort& directPort()
{
    static TakenPort taken = [] {
        TakenPort port;
        try {
            const portio::ChosenPort choice = chosenPort();
            if ((port.source = HeldPortSource::find(choice)))
                return port;
            DirectPortReader::check(choice);
            auto direct = std::make_unique<DirectPortReader>(choice);
            port.direct = direct.get();
            port.source = std::move(direct);
        } catch (const portio::PortError& e) {
            port.refused = e; // a bad value: plan() refuses it before it asks for the port
        }
        return port;
    }();
    return taken;
}

LaunchPlan openDirect()
{
    TakenPort& taken = directPort();
    if (!taken.source)
        return stop(toldOnStderr(portio::describe(*taken.refused)), MonitorLauncher::kPortUnavailable);
    LaunchPlan plan;
    plan.source = std::move(taken.source);
    taken.direct = nullptr;
    return plan;
}

} // namespace

bool MonitorLauncher::beforeQt(int argc, const char* const* argv)
{
    const auto isDirect = [](const char* argument) { return std::strcmp(argument, "--direct") == 0; };
    const bool direct = argc > 1 && std::any_of(argv + 1, argv + argc, isDirect);
    // Reading needed root only for the grant, which stays with the process.
    // Without the port the program ends at once, with the reason.
    const bool taken = direct && directPort().direct != nullptr;
    if (portio::privilegesToDrop()) {
        if (const std::string problem = portio::dropPrivileges(); !problem.empty()) {
            portio::PortFacts facts;
            facts.detail = problem;
            throw portio::PortError(portio::PortError::Kind::PrivilegesKept, portio::PortError::Problem::PrivilegesKept,
                                    facts);
        }
    } else if (taken && portio::runsPrivileged()) {
        std::fprintf(stderr, "tenvaro-pins: %s\n", portio::dropPrivileges().c_str());
    }
    // Qt, and whatever the user's options and variables make it load, run
    // in a process without the I/O permission.
    if (taken)
        directPort().direct->separate();
    return !portio::runsPrivileged();
}

QStringList MonitorLauncher::arguments(int argc, const char* const* argv)
{
    QStringList list;
    for (int i = 0; i < argc && argv[i]; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

namespace {

struct AnswerOptions {
    QCommandLineOption help, version;
};

// The options, for the one parser that plans and the one that looks ahead.
AnswerOptions describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Shows the pins of a PC parallel port's DB-25 connector, live."));
    parser.addOption({QStringLiteral("sim"),
                      QStringLiteral("Watch the simulated port in <file> (default: $TENVARO_PORTIO_SIM, "
                                     "else a file in $XDG_RUNTIME_DIR or /tmp/tenvaro-UID)."),
                      QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("direct"),
         QStringLiteral("Watch the real port (%1 or else the first the kernel lists, as Tenvaro drives "
                        "it, or the one $TENVARO_PORT names), read-only, "
                        "through the processor's I/O instructions (needs root, or CAP_SYS_RAWIO for a port the "
                        "parport driver lists).")
             .arg(QString::fromStdString(portio::hexAddress(portio::PortLayout::kStandardBase)))});
    return {parser.addHelpOption(), parser.addVersionOption()}; // in this order, as braces keep it
}

} // namespace

bool MonitorLauncher::onlyAnswers(const QStringList& arguments)
{
    QCommandLineParser parser;
    const AnswerOptions options = describe(parser);
    (void)parser.parse(arguments); // Qt's own options are unknown here
    return parser.isSet(options.help) || parser.isSet(options.version);
}

LaunchPlan MonitorLauncher::plan(const QStringList& arguments)
{
    QCommandLineParser parser;
    const auto [help, version] = describe(parser);

    if (!parser.parse(arguments))
        return stop(QStringLiteral("tenvaro-pins: %1\n%2").arg(parser.errorText(), parser.helpText()),
                    kBadConfiguration);
    if (parser.isSet(help))
        return stop(parser.helpText(), 0);
    if (parser.isSet(version))
        return stop(QStringLiteral("tenvaro-pins %1\n").arg(QCoreApplication::applicationVersion()), 0);
    if (!parser.positionalArguments().isEmpty())
        return stop(QStringLiteral("tenvaro-pins: unexpected argument %1\n%2")
                        .arg(parser.positionalArguments().first(), parser.helpText()),
                    kBadConfiguration);
    portio::ChosenPort port;
    try {
        port = chosenPort();
    } catch (const portio::PortError& e) {
        return stop(toldOnStderr(portio::describe(e)), kBadConfiguration);
    }
    if (parser.isSet(QStringLiteral("direct"))) {
        if (parser.isSet(QStringLiteral("sim")))
            return stop(QStringLiteral("tenvaro-pins: --direct and --sim exclude each other\n"), kBadConfiguration);
        return openDirect();
    }
    return openSimulated(parser, port);
}

int MonitorLauncher::run(QApplication& app, const QStringList& arguments)
{
    LaunchPlan start = plan(arguments);
    if (!start.source) {
        std::fputs(start.message.toLocal8Bit().constData(), start.exitCode == 0 ? stdout : stderr);
        return start.exitCode;
    }
    PinMonitor monitor(std::move(start.source));
    monitor.setWindowTitle(QStringLiteral("tenvaro-pins"));
    FixedWindowKeeper::keep(&monitor);
    monitor.show();
    return app.exec();
}
