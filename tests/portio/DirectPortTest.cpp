// Direct access where the kernel refuses it (as here, without a port and in
// a sandbox): the fault is reported once, with its fix, and the calls go
// nowhere instead of crashing.
#include "DirectPort.h"
#include "DirectRefusal.h"
#include "FaultReport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class RefusedDirectPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A table that shows the port as a parallel port's, so that what
        // stops it is the kernel's answer to ioperm.
        std::ofstream(dir_.file("ioports")) << "0000-0cf7 : PCI Bus 0000:00\n  0378-037a : parport0\n";
        const std::string reason = directRefusal(0x378, dir_.file("ioports"));
        if (reason.find("ioperm") == std::string::npos)
            GTEST_SKIP() << "this machine grants ioperm; not touching its ports";
        portio::setFaultHandler([this](const std::string& message) { faults_.push_back(message); });
    }
    void TearDown() override { portio::setFaultHandler(nullptr); }

    TempDir dir_;
    std::vector<std::string> faults_;
};

TEST_F(RefusedDirectPort, ReportsTheFaultOnceWithItsFixAndReadsAnEmptyBus)
{
    portio::DirectPort port(0x378);
    EXPECT_TRUE(faults_.empty()) << "constructing touched something";
    EXPECT_EQ(port.read(0x378), 0xFF);
    port.write(0x37A, 0x05);
    EXPECT_EQ(port.read(0x37A), 0xFF);
    ASSERT_EQ(faults_.size(), 1u);
    EXPECT_NE(faults_[0].find("0x378"), std::string::npos) << faults_[0];
    EXPECT_NE(faults_[0].find("ppdev"), std::string::npos) << "the fix should point to the ppdev way: " << faults_[0];
}

TEST_F(RefusedDirectPort, AddressesOutsideThePortAreNeverAttempted)
{
    portio::DirectPort port(0x378);
    for (std::uint32_t address : {0x377u, 0x37Bu, 0x278u, 0x3BCu}) {
        EXPECT_EQ(port.read(address), 0xFF);
        port.write(address, 0x00);
    }
    EXPECT_TRUE(faults_.empty());
}

// A mistyped TENVARO_PORT (0x60 for 0x360, 0xCF8 for 0xCF80) must not read
// or write the PC's own devices: refused before ioperm is even asked for, on any machine.
class SystemRangeBase : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SystemRangeBase, IsRefusedBeforeAnythingIsTouched)
{
    const std::string reason = directRefusal(GetParam());
    if (reason.find("only on x86") != std::string::npos)
        GTEST_SKIP() << reason;
    EXPECT_NE(reason.find("system devices"), std::string::npos) << reason;
    EXPECT_NE(reason.find("TENVARO_PORT"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("ioperm"), std::string::npos) << "ioperm was asked for: " << reason;
}

INSTANTIATE_TEST_SUITE_P(Bases, SystemRangeBase,
                         ::testing::Values(0x0000u, 0x0060u, 0x0070u, 0x00F8u, 0x00FFu, 0x0CF6u, 0x0CF8u, 0x0CFCu,
                                           0x0CFFu));

} // namespace
