// A register the controller cannot read, on the simulated port chosen as
// the program chooses it (traced): the click writes nothing, the fault is
// told once while it lasts and again when it comes back after a click that
// worked, the next click reads again, and the restore still puts the
// recorded values back, so the port ends as found.
#include "BackendSelector.h"
#include "BackendSlot.h"
#include "FaultReport.h"
#include "ParPort.h"

#include "FakeEnvironment.h"
#include "SelectionOutcome.h"
#include "TempDir.h"

#include <gtest/gtest.h>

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
    const char* read;  // the trace's address of the line's register
    std::uint8_t high; // the register once the line went high from kAfterStart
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

std::string hexByte(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

class FailedClick : public ::testing::TestWithParam<FailingClick> {
protected:
    void SetUp() override
    {
        writeBytes(portFile(), kFound);
        FakeEnvironment env{{{"TENVARO_PORTIO", "sim"},
                             {"TENVARO_PORTIO_SIM", portFile()},
                             {"TENVARO_PORTIO_TRACE", dir_.file("trace")}}};
        if (*GetParam().port)
            env.values["TENVARO_PORT"] = GetParam().port;
        portio::SystemPaths paths{dir_.file("proc"), dir_.file("dev"), dir_.file("proc"), dir_.file(""), dir_.file("")};
        SelectionOutcome chosen = selectOutcome(env.getter(), paths);
        ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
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

private:
    std::unique_ptr<portio::PortBackend> previous_;
};

TEST_P(FailedClick, WritesNothingIsToldAndTheNextClickReadsAgain)
{
    const FailingClick& c = GetParam();
    const std::string failedRead = std::string("R ") + c.read + " 0xFF";
    {
        ParPort controller;
        ASSERT_EQ(fileBytes(portFile()), kAfterStart);

        writeBytes(portFile(), c.cut);
        std::size_t from = traceLength();
        controller.SetLine(c.line, 1);
        controller.SetLine(c.line, 0);
        EXPECT_EQ(traceFrom(from), (std::vector<std::string>{failedRead, failedRead})) << "something was written";
        EXPECT_EQ(fileBytes(portFile()), c.cut) << "something reached the file";
        ASSERT_EQ(faults_.size(), 1u) << "a fault that lasts is told once";
        EXPECT_NE(faults_[0].find("the file was truncated"), std::string::npos) << faults_[0];

        writeBytes(portFile(), kAfterStart);
        from = traceLength();
        controller.SetLine(c.line, 1);
        const std::uint8_t before = kAfterStart[std::string(c.read) == "0x378" ? 0 : 2];
        EXPECT_EQ(traceFrom(from), (std::vector<std::string>{std::string("R ") + c.read + " " + hexByte(before),
                                                             std::string("W ") + c.read + " " + hexByte(c.high)}));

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
              (std::vector<std::string>{"W 0x378 0x5A", "W 0x37A 0xE4"}));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, FailedClick,
    ::testing::Values(FailingClick{"data_line_file_emptied", "", {}, 4, "0x378", 0x08},
                      FailingClick{"control_line_file_cut_after_data", "", {0x00}, 0, "0x37A", 0x04},
                      FailingClick{"data_line_on_the_port_at_0x278", "0x278", {}, 4, "0x378", 0x08}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
