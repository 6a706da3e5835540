// tenvaro-lines in the virtual machine, through ppdev and direct: set and
// pulse make exactly the writes a pin-by-pin reckoning asks for, seen by
// QEMU's emulated port, and put the port back as found; get reads nothing
// but registers and gives the status byte QEMU served as pin levels.
#include "CaseText.h"
#include "OnThePort.h"
#include "PortModel.h"
#include "VmRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vm;

const VmRun& run() { return VmRun::of(TENVARO_VM_RUN); }

struct DriveCase {
    const char* guestCase; // its name in init.sh
    Way way;
    // The data register's values the command writes, in order, for the byte
    // the guest put there (init.sh's command line, reckoned by hand).
    std::vector<std::uint8_t> dataWrites;
};

std::ostream& operator<<(std::ostream& out, const DriveCase& c) { return out << c.guestCase; }

// set --for 100ms D0=0 D1=1 on 0xA5: D0 low and D1 high in one write (0xA6).
// pulse D7 5ms on 0x96: D7 low (0x16) and back high (0x96), not to 0.
const DriveCase kDriveCases[] = {
    {"lines-set-ppdev", Way::Ppdev, {0xA6}},
    {"lines-set-direct", Way::Direct, {0xA6}},
    {"lines-pulse-ppdev", Way::Ppdev, {0x16, 0x96}},
    {"lines-pulse-direct", Way::Direct, {0x16, 0x96}},
};

class Drive : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override
    {
        result_ = run().caseResult(GetParam().guestCase);
        ASSERT_NE(result_, nullptr) << "the guest did not run this case";
        const auto accesses = run().caseAccesses(GetParam().guestCase);
        ASSERT_TRUE(accesses) << "no markers around this case in the port trace";
        port_ = OnThePort(*accesses, PortModel::kData);
        ASSERT_TRUE(foundIn(result_->trace, foundData_, foundControl_)) << allOutput(*result_);
    }

    // The command's writes, then the restore: data found, control found.
    std::vector<RegisterWrite> expectedWrites() const
    {
        std::vector<RegisterWrite> writes;
        for (std::uint8_t value : GetParam().dataWrites)
            writes.push_back({PortModel::kData, value});
        writes.push_back({PortModel::kData, foundData_});
        writes.push_back({PortModel::kControl, foundControl_});
        return writes;
    }

    const CaseResult* result_ = nullptr;
    OnThePort port_{{}, PortModel::kData};
    std::uint8_t foundData_ = 0;
    std::uint8_t foundControl_ = 0;
};

TEST_P(Drive, EndedWellSayingNothingOnStderr)
{
    EXPECT_EQ(result_->exitCode, 0) << allOutput(*result_);
    EXPECT_EQ(linesStarting(*result_, "stderr: "), std::vector<std::string>{});
}

TEST_P(Drive, FoundTheDataThePortHeld)
{
    EXPECT_EQ(foundData_, putBefore(*result_, PortModel::kData));
    EXPECT_EQ(port_.dataBefore, putBefore(*result_, PortModel::kData));
}

TEST_P(Drive, AskedForTheReckonedWritesThenTheRestore) { EXPECT_EQ(traceWrites(result_->trace), expectedWrites()); }

TEST_P(Drive, ThePortSawThoseWritesAndWasLeftAsFound)
{
    PortModel model(GetParam().way, foundData_, foundControl_);
    EXPECT_EQ(port_.program, model.onTheWire(expectedWrites(), port_.kernelBits()));
}

INSTANTIATE_TEST_SUITE_P(SetAndPulse, Drive, ::testing::ValuesIn(kDriveCases), [](const auto& info) {
    std::string name = info.param.guestCase;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

class Get : public ::testing::TestWithParam<const char*> {};

// Each status input's pin from the status byte, by the port's wiring: ACK,
// PAPER-OUT, SELECT and ERROR as their bits, BUSY the opposite of bit 7.
std::vector<std::string> inputsFrom(std::uint8_t status)
{
    const auto bit = [&](int n) { return std::to_string((status >> n) & 1); };
    return {"ACK=" + bit(6), "BUSY=" + std::to_string(1 - ((status >> 7) & 1)), "PAPER-OUT=" + bit(5),
            "SELECT=" + bit(4), "ERROR=" + bit(3)};
}

TEST_P(Get, GaveTheStatusByteQemuServedAsPinLevelsAndWroteNoData)
{
    const CaseResult* result = run().caseResult(GetParam());
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    EXPECT_EQ(result->exitCode, 0) << allOutput(*result);
    const auto accesses = run().caseAccesses(GetParam());
    ASSERT_TRUE(accesses) << "no markers around this case in the port trace";

    int status = -1;
    for (const IoAccess& access : *accesses) {
        if (access.address == PortModel::kData + 1 && !access.write)
            status = access.value;
        EXPECT_FALSE(access.write && access.address == PortModel::kData) << "get wrote the data register";
    }
    ASSERT_NE(status, -1) << "QEMU saw no read of the status register";
    std::vector<std::string> inputs;
    for (const char* name : {"ACK=", "BUSY=", "PAPER-OUT=", "SELECT=", "ERROR="})
        for (const std::string& line : linesStarting(*result, "stdout: "))
            if (line.rfind(name, 0) == 0)
                inputs.push_back(line);
    EXPECT_EQ(inputs, inputsFrom(std::uint8_t(status))) << allOutput(*result);

    // The data lines as the guest put them: 0x3C, D2 to D5 high.
    const int data = putBefore(*result, PortModel::kData);
    for (int line = 0; line < 8; ++line)
        EXPECT_EQ(lineStarting(*result, "stdout: D" + std::to_string(line) + "="),
                  "stdout: D" + std::to_string(line) + "=" + std::to_string((data >> line) & 1));
}

INSTANTIATE_TEST_SUITE_P(Ways, Get, ::testing::Values("lines-get-ppdev", "lines-get-direct"), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

TEST(List, NamesThePortItsDeviceBaseAsTheDefaultFreeAndReachableThroughPpdev)
{
    const CaseResult* result = run().caseResult("lines-list");
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    EXPECT_EQ(result->exitCode, 0) << allOutput(*result);
    const std::vector<std::string> lines = linesStarting(*result, "stdout: ");
    ASSERT_EQ(lines.size(), 1u) << allOutput(*result);
    EXPECT_EQ(lines[0].rfind("parport0\t/dev/parport0\t0x378\tdefault\tfree\t", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], "ppdev")) << lines[0];
    const auto accesses = run().caseAccesses("lines-list");
    ASSERT_TRUE(accesses);
    EXPECT_TRUE(writesTo(*accesses, PortModel::kData).empty()) << "list wrote the port";
}

TEST(SecondDriver, IsRefusedAtOnceNamingTheHolderAndWritesNothing)
{
    const CaseResult* result = run().caseResult("lines-second-ppdev");
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    EXPECT_EQ(result->exitCode, 1) << allOutput(*result);
    const std::vector<std::string> stderrLines = linesStarting(*result, "stderr: ");
    ASSERT_FALSE(stderrLines.empty()) << allOutput(*result);
    EXPECT_TRUE(contains(stderrLines[0], "process " + run().value("lines-holder"))) << stderrLines[0];
    EXPECT_TRUE(result->trace.empty()) << allOutput(*result);
    const auto accesses = run().caseAccesses("lines-second-ppdev");
    ASSERT_TRUE(accesses);
    EXPECT_TRUE(writesTo(*accesses, PortModel::kData).empty()) << "the refused program wrote the port";
}

} // namespace
