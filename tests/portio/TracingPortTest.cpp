// The trace file: one whole line per call, even when the process is killed.
#include "TracingPort.h"

#include "FaultReport.h"
#include "FileSizeLimit.h"
#include "RecordingPort.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using portio::RecordingPort;
using portio::TracingPort;

TEST(TracingPort, AppendsOneLinePerCallAndPassesEachCallThroughOnce)
{
    TempDir dir;
    const std::string trace = dir.file("trace");
    writeBytes(trace, {'x', '\n'}); // an earlier run's lines are kept
    auto fake = std::make_unique<RecordingPort>();
    RecordingPort* inner = fake.get();
    fake->preset(0x378, 0x0F);
    {
        TracingPort port(std::move(fake), trace);
        EXPECT_EQ(port.read(0x378), 0x0F);
        port.write(0x37A, 0x05);
        port.write(0x3BC, 0xFF);
        EXPECT_EQ(inner->calls().size(), 3u);
    }
    EXPECT_EQ(fileText(trace), "x\nR 0x378 0x0F\nW 0x37A 0x05\nW 0x3BC 0xFF\n");
}

TEST(TracingPort, AKilledProcessLeavesOnlyWholeLines)
{
    TempDir dir;
    const std::string trace = dir.file("trace");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TracingPort port(std::make_unique<RecordingPort>(), trace);
        port.write(0x378, 0x01);
        port.write(0x378, 0x02);
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(fileText(trace), "W 0x378 0x01\nW 0x378 0x02\n");
}

TEST(TracingPort, AnUnopenableTraceFileIsAClearError)
{
    TempDir dir;
    EXPECT_THROW(TracingPort(std::make_unique<RecordingPort>(), dir.file("missing/trace")), std::runtime_error);
}

TEST(TracingPort, AFullDiskIsReportedOnceThenTheTraceStopsAndThePortGoesOn)
{
    TempDir dir;
    const std::string trace = dir.file("trace");
    std::vector<std::string> faults;
    portio::setFaultHandler([&faults](const std::string& message) { faults.push_back(message); });
    auto fake = std::make_unique<RecordingPort>();
    RecordingPort* inner = fake.get();
    {
        TracingPort port(std::move(fake), trace);
        port.write(0x378, 0x01); // 13 bytes: within the limit
        FileSizeLimit limit(20);
        for (std::uint8_t value = 2; value < 8; ++value)
            port.write(0x378, value);
        EXPECT_EQ(inner->calls().size(), 7u) << "every write still reached the port";
    }
    portio::setFaultHandler(nullptr);
    EXPECT_EQ(fileText(trace), "W 0x378 0x01\n") << "no partial line, and nothing after the failure";
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find(trace), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find(std::strerror(EFBIG)), std::string::npos) << faults[0];
}

TEST(TracingPort, TheEmergencyWriteReachesThePortAndTracesTheSameLine)
{
    TempDir dir;
    const std::string trace = dir.file("trace");
    auto fake = std::make_unique<RecordingPort>();
    RecordingPort* inner = fake.get();
    {
        TracingPort port(std::move(fake), trace);
        port.write(0x378, 0x5A);
        port.emergencyWrite(0x378, 0x5A);
        port.emergencyWrite(0x37A, 0x04);
        EXPECT_EQ(inner->registerValue(0x37A), 0x04);
    }
    EXPECT_EQ(fileText(trace), "W 0x378 0x5A\nW 0x378 0x5A\nW 0x37A 0x04\n");
}

} // namespace
