// A register the controller cannot read, on the simulated port chosen as
// the program chooses it (traced): the click writes nothing, the fault is
// told once while it lasts and again when it comes back after a click that
// worked, the next click reads again, and the restore still puts the
// recorded values back, so the port ends as found.
#include "BackendSelector.h"
#include "BackendSlot.h"
#include "FaultReport.h"
#include "ParPort.h"
#include "PortMessages.h"
#include "PortText.h"

#include "FakeEnvironment.h"
#include "SelectionOutcome.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kFound = {0x5A, 0x7F, 0xE4};      // data, status, control
const Bytes kAfterStart = {0x00, 0x7F, 0x05}; // once the controller has started

struct FailingClick {
    const char* name;
    const char* port; // TENVARO_PORT; empty for the default
    Bytes cut;        // the file as it is cut under the controller
    std::uint32_t line;
    std::uint32_t read; // the trace's address of the line's register
    std::uint8_t high;  // the register once the line went high from kAfterStart
};

std::ostream& operator<<(std::ostream& out, const FailingClick& c) { return out << c.name; }

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The simulated port, chosen as the program chooses it (TENVARO_PORT set to
// `port` unless empty) and traced, installed as the process's backend.
class TracedSimulatedPort : public ::testing::Test {
protected:
    void choose(const char* port)
    {
        writeBytes(portFile(), kFound);
        FakeEnvironment env{{{"TENVARO_PORTIO", "sim"},
                             {"TENVARO_PORTIO_SIM", portFile()},
                             {"TENVARO_PORTIO_TRACE", dir_.file("trace")}}};
        if (*port)
            env.values["TENVARO_PORT"] = port;
        portio::SystemPaths paths{dir_.file("proc"), dir_.file("dev"), dir_.file("proc"), dir_.file("")};
        SelectionOutcome chosen = selectOutcome(env.getter(), paths);
        ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
        base_ = chosen.base;
        previous_ = portio::install(std::move(chosen.backend));
        portio::setFaultHandler([this](const std::string& message) { faults_.push_back(message); });
    }
    void TearDown() override
    {
        portio::setFaultHandler(nullptr);
        portio::install(std::move(previous_)); // closes the file and the trace
    }

    std::string portFile() const { return dir_.file("port"); }
    // The trace's lines from the `from`th on.
    std::vector<std::string> traceFrom(std::size_t from) const
    {
        const std::vector<std::string> all = lines(fileText(dir_.file("trace")));
        return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
    }
    std::size_t traceLength() const { return lines(fileText(dir_.file("trace"))).size(); }

    TempDir dir_;
    std::vector<std::string> faults_;
    std::uint32_t base_ = 0; // the chosen port's, which the controller is given

private:
    std::unique_ptr<portio::PortBackend> previous_;
};

class FailedClick : public TracedSimulatedPort, public ::testing::WithParamInterface<FailingClick> {
protected:
    void SetUp() override { choose(GetParam().port); }
};

TEST_P(FailedClick, WritesNothingIsToldAndTheNextClickReadsAgain)
{
    const FailingClick& c = GetParam();
    const std::string failedRead = portio::failedReadLine(c.read);
    {
        ParPort controller(ParPort::Start::AllLow, base_);
        ASSERT_EQ(fileBytes(portFile()), kAfterStart);

        writeBytes(portFile(), c.cut);
        std::size_t from = traceLength();
        controller.SetLine(c.line, 1);
        controller.SetLine(c.line, 0);
        EXPECT_EQ(traceFrom(from), (std::vector<std::string>{failedRead, failedRead})) << "something was written";
        EXPECT_EQ(fileBytes(portFile()), c.cut) << "something reached the file";
        ASSERT_EQ(faults_.size(), 1u) << "a fault that lasts is told once";
        EXPECT_NE(faults_[0].find(portFile()), std::string::npos) << "the fault names the file: " << faults_[0];

        writeBytes(portFile(), kAfterStart);
        from = traceLength();
        controller.SetLine(c.line, 1);
        const std::uint8_t before = kAfterStart[c.read - base_];
        EXPECT_EQ(traceFrom(from), (std::vector<std::string>{portio::traceLine('R', c.read, before),
                                                             portio::traceLine('W', c.read, c.high)}));

        writeBytes(portFile(), c.cut);
        from = traceLength();
        controller.SetLine(c.line, 0);
        EXPECT_EQ(traceFrom(from), std::vector<std::string>{failedRead});
        EXPECT_EQ(faults_.size(), 2u) << "the fault came back after a click that worked: a new one";

        writeBytes(portFile(), kAfterStart);
    }
    EXPECT_EQ(fileBytes(portFile()), kFound);
    const std::vector<std::string> trace = traceFrom(0);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
              (std::vector<std::string>{portio::traceLine('W', base_, 0x5A), portio::traceLine('W', base_ + 2, 0xE4)}));
}

// The simulated file cut between its opening (the selection, which fills a
// short file) and the controller's recording reads: the start goes on, the
// trace shows the read that failed, and the end writes nothing made up.
struct CutAtStart {
    const char* name;
    Bytes cut;                          // the file as the controller finds it
    std::vector<std::string> recording; // the trace of the two recording reads
    std::vector<std::string> restore;   // the trace of the end
};

std::ostream& operator<<(std::ostream& out, const CutAtStart& c) { return out << c.name; }

class FailedRecording : public TracedSimulatedPort, public ::testing::WithParamInterface<CutAtStart> {
protected:
    void SetUp() override { choose(""); }
};

TEST_P(FailedRecording, TheEndWritesNothingMadeUpAndSaysSo)
{
    const CutAtStart& c = GetParam();
    writeBytes(portFile(), c.cut);
    {
        ParPort controller;
        const std::vector<std::string> start = traceFrom(0);
        ASSERT_EQ(start.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(start.begin(), start.begin() + 2), c.recording);
        ASSERT_FALSE(controller.StartFault().empty());
        EXPECT_NE(std::find(faults_.begin(), faults_.end(), controller.StartFault()), faults_.end())
            << "the start did not tell it";
    }
    EXPECT_EQ(traceFrom(4), c.restore);
    EXPECT_EQ(faults_.back(), portio::notRestoredMessage(c.cut.empty() ? std::vector<std::uint32_t>{0x378, 0x37A}
                                                                       : std::vector<std::uint32_t>{0x37A}))
        << "the end did not say what it left";
    for (const std::string& fault : faults_)
        portio::endFault(fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, FailedRecording,
    ::testing::Values(CutAtStart{"control_missing", {0x5A}, {"R 0x378 0x5A", "R 0x37A failed"}, {"W 0x378 0x5A"}},
                      CutAtStart{"file_emptied", {}, {"R 0x378 failed", "R 0x37A failed"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Reads, FailedClick,
                         ::testing::Values(FailingClick{"data_line_file_emptied", "", {}, 4, 0x378, 0x08},
                                           FailingClick{"control_line_file_cut_after_data", "", {0x00}, 0, 0x37A, 0x04},
                                           FailingClick{"data_line_on_the_port_at_0x278", "0x278", {}, 4, 0x278, 0x08}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
