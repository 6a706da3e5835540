// Direct access where the kernel refuses it (as here, without a port and in
// a sandbox): the fault is reported once, with its fix, and the calls go
// nowhere instead of crashing.
#include "DirectPort.h"
#include "DirectRefusal.h"
#include "FaultReport.h"
#include "PortMessages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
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
        refusal_ = directRefusal(0x378, dir_.file("ioports"));
        if (!refusal_ || refusal_->problem() != portio::PortError::Problem::SystemCall)
            GTEST_SKIP() << "this machine grants ioperm; not touching its ports";
        portio::setFaultHandler([this](const std::string& message) { faults_.push_back(message); });
    }
    void TearDown() override { portio::setFaultHandler(nullptr); }

    TempDir dir_;
    std::optional<portio::PortError> refusal_; // ioperm's refusal at start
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
    // Told as the same refusal at start is, with its fix.
    EXPECT_EQ(faults_[0], portio::describe(*refusal_).text());
    EXPECT_EQ(refusal_->facts().resource, portio::Resource::IoPermission);
    EXPECT_EQ(refusal_->facts().base, 0x378u);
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
    const std::optional<portio::PortError> refusal = directRefusal(GetParam());
    ASSERT_TRUE(refusal);
    if (refusal->problem() == portio::PortError::Problem::NoPortIo)
        GTEST_SKIP() << refusal->what();
    // Refused for where it is, before ioperm was asked (no system error).
    EXPECT_EQ(refusal->problem(), portio::PortError::Problem::SystemRange) << refusal->what();
    EXPECT_EQ(refusal->facts().base, GetParam());
    EXPECT_FALSE(refusal->code()) << "ioperm was asked for: " << refusal->what();
}

INSTANTIATE_TEST_SUITE_P(Bases, SystemRangeBase,
                         ::testing::Values(0x0000u, 0x0060u, 0x0070u, 0x00F8u, 0x00FFu, 0x0CF6u, 0x0CF8u, 0x0CFCu,
                                           0x0CFFu));

} // namespace
