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
// ratios. Pulses: PULSES (1,000) each of 1 ms and 10 ms, alternating, the
// width taken between the returns of the two writes: median and worst error.
// With "environment", the port is the one TENVARO_PORT and TENVARO_PORTIO
// choose (ppdev in the virtual machine) instead of a scratch simulated port.
// Prints its figures; never passes or fails on them.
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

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

void pulseFigures(LineCommands& commands, TimedPort& port, int pulses)
{
    using std::chrono::milliseconds;
    const milliseconds widths[2] = {milliseconds(1), milliseconds(10)};
    std::vector<double> errors[2];
    const LinePin& d0 = kLinePins[1];
    for (int i = 0; i < 2 * pulses; ++i) {
        const int which = i & 1;
        port.writes.clear();
        commands.pulse(d0, widths[which]);
        if (port.writes.size() == 2)
            errors[which].push_back(micro(port.writes[1] - port.writes[0] - widths[which]));
    }
    std::printf("pulses, %d of each, width between the two writes' returns, error (us):\n", pulses);
    for (int which = 0; which < 2; ++which) {
        const Spread e = spread(errors[which]);
        std::printf("  %2lld ms   median %+7.1f  p99 %+7.1f  worst %+8.1f  (median width %.4f times the asked)\n",
                    static_cast<long long>(widths[which].count()), e.median, e.p99, e.worst,
                    1 + e.median / micro(widths[which]));
    }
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
            pulseFigures(commands, port, pulses);
    }
    portio::install(nullptr);
    if (!fromEnvironment)
        ::unlink(path.c_str());
    return 0;
}
