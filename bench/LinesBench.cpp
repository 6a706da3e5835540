// tenvaro-lines' figures, on the simulated port (a real file, so every
// register access is a system call, as on ppdev):
//
//   lines_bench [COMMANDS] [PULSES] [environment]
//
// Session mode: COMMANDS (10,000) command lines "set D0=1" / "set D0=0", each
// timed from the moment the session takes the line to the return of its
// register write, alternating with a bare loop making the same write the
// same way (read the data register, write it back with bit 0 changed)
// through the same backend: the medians and the 99th percentiles, and their
// ratios. Pulses: PULSES (1,000) session lines "pulse D0 1ms" and "pulse D0
// 10ms", alternating, the width taken between the returns of the two writes:
// median and worst error. Then, on a scratch simulated port only, the
// programs themselves, each run PULSES times alternating with a bare C
// program (bare_lines) doing the same: a one-shot "pulse --report D0 1ms"
// against clock_nanosleep pulses, each width as the program reports it; and
// "set --keep" against an open, lock, read and write, from the start of the
// process to its end, and "--version" beside them: the program's start alone. With "environment", the port is the one
// TENVARO_PORT and TENVARO_PORTIO choose (ppdev in the virtual machine) instead of a scratch simulated port, and the
// programs are left out. Prints its figures and ratios; never passes or fails on them.
#include "BackendSelector.h"
#include "EndSignals.h"
#include "FileDescriptor.h"
#include "LineCommands.h"
#include "ParPort.h"
#include "PortAccess.h"
#include "PortIO.h"
#include "PortLayout.h"
#include "PortLines.h"
#include "Session.h"
#include "SimulatedPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kData = portio::PortLayout::kStandardBase + portio::PortLayout::kDataOffset;

// A backend, with the time each write returned.
class TimedPort : public portio::PortBackend {
public:
    explicit TimedPort(std::unique_ptr<portio::PortBackend> port)
        : port_(std::move(port))
    {
        writes.reserve(4);
    }
    std::optional<std::uint8_t> tryRead(std::uint32_t address) override { return port_->tryRead(address); }
    void write(std::uint32_t address, std::uint8_t value) override
    {
        port_->write(address, value);
        lastWrite = Clock::now();
        if (writes.size() < writes.capacity())
            writes.push_back(lastWrite);
    }
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override
    {
        port_->emergencyWrite(address, value);
    }
    Clock::time_point lastWrite;
    std::vector<Clock::time_point> writes = std::vector<Clock::time_point>(); // up to its capacity

private:
    std::unique_ptr<portio::PortBackend> port_;
};

std::string scratchFile()
{
    std::string path = "/tmp/tenvaro-lines-bench-XXXXXX";
    const portio::FileDescriptor made(::mkstemp(path.data()));
    ::unlink(path.c_str());
    return path;
}

double micro(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Spread {
    double median;
    double p99;
    double worst;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * values.size()))]; };
    return {at(0.5), at(0.99), values.back()};
}

void sessionFigures(Session& session, TimedPort& port, int commands)
{
    std::vector<double> viaSession, bare;
    viaSession.reserve(commands);
    bare.reserve(commands);
    const std::string lines[2] = {"set D0=1", "set D0=0"};
    for (int i = 0; i < commands; ++i) {
        const Clock::time_point start = Clock::now();
        session.answer(lines[i & 1]);
        viaSession.push_back(micro(port.lastWrite - start));

        const Clock::time_point bareStart = Clock::now();
        const std::uint8_t value = DlPortReadPortUchar(kData);
        DlPortWritePortUchar(kData, std::uint8_t((value & 0xFE) | ((i & 1) ^ 1)));
        bare.push_back(micro(port.lastWrite - bareStart));
    }
    const Spread s = spread(viaSession), b = spread(bare);
    std::printf("session, %d commands, line to register write (us):\n", commands);
    std::printf("  %-22s median %7.2f  p99 %7.2f  worst %8.2f\n", "session set", s.median, s.p99, s.worst);
    std::printf("  %-22s median %7.2f  p99 %7.2f  worst %8.2f\n", "bare read+write", b.median, b.p99, b.worst);
    std::printf("  ratio                  median %7.2f  p99 %7.2f\n", s.median / b.median, s.p99 / b.p99);
}

void pulseFigures(Session& session, TimedPort& port, int pulses)
{
    using std::chrono::milliseconds;
    const milliseconds widths[2] = {milliseconds(1), milliseconds(10)};
    const std::string lines[2] = {"pulse D0 1ms", "pulse D0 10ms"};
    std::vector<double> errors[2];
    for (int i = 0; i < 2 * pulses; ++i) {
        const int which = i & 1;
        port.writes.clear();
        session.answer(lines[which]);
        if (port.writes.size() == 2)
            errors[which].push_back(micro(port.writes[1] - port.writes[0] - widths[which]));
    }
    std::printf("session pulses, %d of each, width between the two writes' returns, error (us):\n", pulses);
    for (int which = 0; which < 2; ++which) {
        const Spread e = spread(errors[which]);
        std::printf("  %2lld ms   median %+7.1f  p99 %+7.1f  worst %+8.1f  (median width %.4f times the asked)\n",
                    static_cast<long long>(widths[which].count()), e.median, e.p99, e.worst,
                    1 + e.median / micro(widths[which]));
    }
}

// One run of a program: what it printed, and the time from before its
// spawn to its reaping.
struct Ran {
    bool done = false;
    std::string out;
    double micros = 0;
};

Ran runProgram(std::vector<std::string> arguments)
{
    Ran ran;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return ran;
    const portio::FileDescriptor reading(pipeEnds[0]);
    portio::FileDescriptor writing(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), STDOUT_FILENO);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return ran;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    ran.micros = micro(Clock::now() - start);
    char buffer[256];
    writing.reset(); // the child's copy is gone with it: the pipe ends where its output does
    for (ssize_t got; (got = ::read(reading.get(), buffer, sizeof buffer)) > 0;)
        ran.out.append(buffer, std::size_t(got));
    ran.done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran;
}

// The third field of a report, "START END WIDTH", in seconds.
double reportedWidth(const std::string& line)
{
    double start = 0, end = 0, width = -1;
    return std::sscanf(line.c_str(), "%lf %lf %lf", &start, &end, &width) == 3 ? width : -1;
}

void printRatio(const char* what, const std::vector<double>& program, const std::vector<double>& bare)
{
    if (program.empty() || bare.empty())
        return;
    const Spread p = spread(program), b = spread(bare);
    std::printf("  %-24s median %8.1f  p99 %8.1f\n", what, p.median, p.p99);
    std::printf("  %-24s median %8.1f  p99 %8.1f\n", "bare C program", b.median, b.p99);
    std::printf("  %-24s median %8.2f  p99 %8.2f\n", "ratio", p.median / b.median, p.p99 / b.p99);
}

void programFigures(int runs)
{
    char directory[] = "/tmp/tenvaro-lines-bench-XXXXXX";
    if (!::mkdtemp(directory))
        return;
    const std::string dir = directory, file = dir + "/port";
    if (FILE* made = std::fopen(file.c_str(), "wb")) {
        std::fwrite("\x00\x7F\xE4", 1, 3, made);
        std::fclose(made);
    }
    ::setenv("TENVARO_PORTIO", "sim", 1);
    ::setenv("TENVARO_PORTIO_SIM", file.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", directory, 1);
    ::unsetenv("TENVARO_PORTIO_TRACE");
    std::vector<double> pulses, barePulses, sets, bareSets, starts;
    for (int i = 0; i < runs; ++i) {
        // Alternating, and which goes first alternating too.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn ^ i) & 1) {
                const Ran ran = runProgram({TENVARO_LINES_PATH, "pulse", "--report", "D0", "1ms"});
                if (ran.done && reportedWidth(ran.out) > 0)
                    pulses.push_back(reportedWidth(ran.out) * 1e6 - 1000);
                const Ran set = runProgram({TENVARO_LINES_PATH, "set", "--keep", i & 1 ? "D0=1" : "D0=0"});
                if (set.done)
                    sets.push_back(set.micros);
                const Ran start = runProgram({TENVARO_LINES_PATH, "--version"});
                if (start.done)
                    starts.push_back(start.micros);
            } else {
                const Ran ran = runProgram({BARE_LINES_PATH, "pulse", file, "1000"});
                if (ran.done && reportedWidth(ran.out) > 0)
                    barePulses.push_back(reportedWidth(ran.out) * 1e6 - 1000);
                const Ran set = runProgram({BARE_LINES_PATH, "set", file});
                if (set.done)
                    bareSets.push_back(set.micros);
            }
        }
    }
    std::printf("one-shot pulse D0 1ms, %d runs, error of the width the program reports (us):\n", runs);
    printRatio("tenvaro-lines pulse", pulses, barePulses);
    std::printf("set --keep, %d runs, from spawn to reaped (us):\n", runs);
    printRatio("tenvaro-lines set --keep", sets, bareSets);
    // How much of it is the start of a C++ program, before any port work.
    printRatio("tenvaro-lines --version", starts, bareSets);
    ::unlink(file.c_str());
    ::unlink((file + ".lock").c_str());
    ::rmdir(directory);
}

int count(int argc, char** argv, int at, int fallback)
{
    return argc > at ? std::max(0, std::atoi(argv[at])) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const bool fromEnvironment = argc > 3 && std::string(argv[3]) == "environment";
    const std::string path = fromEnvironment ? std::string() : scratchFile();
    std::unique_ptr<TimedPort> owned;
    try {
        owned = std::make_unique<TimedPort>(fromEnvironment ? portio::BackendSelector::fromEnvironment().backend
                                                            : std::make_unique<portio::SimulatedPort>(path));
    } catch (const portio::PortError& refused) {
        std::fprintf(stderr, "lines_bench: %s\n", refused.what());
        return 1;
    }
    TimedPort& port = *owned;
    portio::install(std::move(owned));
    {
        EndSignals signals;
        ParPort controller(ParPort::Start::AsFound);
        PortLines lines(controller);
        LineCommands commands(lines, signals);
        Session session(commands, signals);
        if (const int commandCount = count(argc, argv, 1, 10000))
            sessionFigures(session, port, commandCount);
        if (const int pulses = count(argc, argv, 2, 1000))
            pulseFigures(session, port, pulses);
    }
    if (!fromEnvironment)
        if (const int runs = count(argc, argv, 2, 1000))
            programFigures(runs);
    portio::install(nullptr);
    if (!fromEnvironment)
        ::unlink(path.c_str());
    return 0;
}
