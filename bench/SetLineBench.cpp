// What the controller adds to a port access: SetLine next to one bare read
// plus one bare write through the same backend; and what the port's owner
// adds to a click: SetLine through the owner process (tenvaro-owner on a
// scratch simulated port, as the window reaches it) next to the bare read
// and write on that port in this process.
#include "FileDescriptor.h"
#include "OwnedPort.h"
#include "OwnerProcess.h"
#include "ParPort.h"
#include "PortAccess.h"
#include "PortIO.h"
#include "PortLayout.h"
#include "RatioReporter.h"
#include "RecordingPort.h"
#include "SimulatedPort.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFile()
{
    std::string path = "/tmp/tenvaro-bench-XXXXXX";
    const portio::FileDescriptor made(::mkstemp(path.data())); // only its unique name is wanted
    ::unlink(path.c_str());
    return path;
}

// The owner as the window starts it, on the simulated port at `simPath`.
std::unique_ptr<portio::PortBackend> ownedPort(const std::string& simPath)
{
    ::setenv("TENVARO_PORTIO", "sim", 1);
    ::setenv("TENVARO_PORTIO_SIM", simPath.c_str(), 1);
    ::unsetenv("TENVARO_PORTIO_TRACE");
    owner::StartedOwner started = owner::OwnerProcess::start("setline_bench");
    if (!started.port) {
        std::fprintf(stderr, "setline_bench: no port's owner: %s\n",
                     started.start.failure ? started.start.failure->what() : "");
        std::exit(1);
    }
    return std::move(started.port);
}

std::unique_ptr<portio::PortBackend> makeBackend(const std::string& kind, const std::string& simPath)
{
    if (kind == "sim")
        return std::make_unique<portio::SimulatedPort>(simPath);
    if (kind == "owner")
        return ownedPort(simPath);
    return std::make_unique<portio::RecordingPort>();
}

// The recording fake grows with every call; keep it from dominating.
void trim(portio::PortBackend& backend)
{
    if (auto* fake = dynamic_cast<portio::RecordingPort*>(&backend))
        fake->clearCalls();
}

void BM_SetLine(benchmark::State& state, const std::string& kind)
{
    const std::string path = scratchFile();
    portio::install(makeBackend(kind, path));
    {
        ParPort parPort;
        parPort.SetRestoredNotice(owner::OwnedPort::done); // the owner's way; nothing on the others
        std::uint32_t line = 0;
        std::int32_t level = 0;
        for (auto _ : state) {
            parPort.SetLine(line, level);
            line = (line + 1) % ParPort::kLineCount;
            level ^= line == 0;
            if ((state.iterations() & 1023) == 0)
                trim(*portio::current());
        }
    }
    portio::install(nullptr);
    ::unlink(path.c_str());
}

void BM_BareReadWrite(benchmark::State& state, const std::string& kind)
{
    const std::string path = scratchFile();
    portio::install(makeBackend(kind, path));
    constexpr std::uint32_t kData = portio::PortLayout::kStandardBase + portio::PortLayout::kDataOffset;
    std::uint8_t value = 0;
    for (auto _ : state) {
        value = DlPortReadPortUchar(kData);
        DlPortWritePortUchar(kData, std::uint8_t(value ^ 1));
        if ((state.iterations() & 1023) == 0)
            trim(*portio::current());
    }
    benchmark::DoNotOptimize(value);
    portio::install(nullptr);
    ::unlink(path.c_str());
}

BENCHMARK_CAPTURE(BM_SetLine, owner, std::string("owner"));
BENCHMARK_CAPTURE(BM_SetLine, sim, std::string("sim"));
BENCHMARK_CAPTURE(BM_BareReadWrite, sim, std::string("sim"));
BENCHMARK_CAPTURE(BM_SetLine, recording, std::string("recording"));
BENCHMARK_CAPTURE(BM_BareReadWrite, recording, std::string("recording"));

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv,
                         {{"BM_SetLine/owner", "BM_BareReadWrite/sim"},
                          {"BM_SetLine/sim", "BM_BareReadWrite/sim"},
                          {"BM_SetLine/recording", "BM_BareReadWrite/recording"}});
}
