// The backends whose register reads can fail: a read that fails gives
// nothing (and read() the 0xFF an empty bus gives), the fault is told once
// however often the read is repeated, and once a read has worked again the
// same failure is a new fault, told again. (Through ppdev a read fails when
// the device goes; the virtual machine test covers that.)
#include "DirectPort.h"
#include "FaultReport.h"
#include "LockedPort.h"
#include "PortLock.h"
#include "SimulatedPort.h"
#include "TracingPort.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using portio::PortBackend;

const std::vector<unsigned char> kFound = {0x5A, 0x7F, 0xE4}; // data, status, control

struct FailingRead {
    const char* name;
    // The backend, over the simulated port's file `port` where it has one.
    std::function<std::unique_ptr<PortBackend>(const std::string& port, const TempDir& dir)> make;
    std::uint32_t address; // the register read: control, as the backend is addressed
    // Cuts what the reads need; `mend` puts it back, and is null where
    // nothing can.
    std::function<void(const std::string& port)> cut;
    std::function<void(const std::string& port)> mend;
    const char* fault; // a fact the message told names: the file, the base
};

std::ostream& operator<<(std::ostream& out, const FailingRead& c) { return out << c.name; }

void emptyFile(const std::string& port) { writeBytes(port, {}); }

void refillFile(const std::string& port) { writeBytes(port, kFound); }

class FailedRead : public ::testing::TestWithParam<FailingRead> {
protected:
    void SetUp() override
    {
        portio::setFaultHandler([this](const std::string& message) { faults_.push_back(message); });
    }
    void TearDown() override { portio::setFaultHandler(nullptr); }

    std::vector<std::string> faults_;
};

TEST_P(FailedRead, GivesNothingIsToldOnceAndAfterAWorkingReadIsToldAgain)
{
    const FailingRead& c = GetParam();
    TempDir dir;
    const std::string port = dir.file("port");
    refillFile(port);
    const std::unique_ptr<PortBackend> backend = c.make(port, dir);

    c.cut(port);
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(backend->tryRead(c.address), std::nullopt) << "attempt " << attempt;
    EXPECT_EQ(backend->read(c.address), 0xFF);
    ASSERT_EQ(faults_.size(), 1u) << "a fault that repeats is told once";
    EXPECT_NE(faults_[0].find(c.fault), std::string::npos) << faults_[0];
    if (!c.mend)
        return;

    c.mend(port);
    EXPECT_EQ(backend->tryRead(c.address), kFound[2]);
    c.cut(port);
    EXPECT_EQ(backend->tryRead(c.address), std::nullopt);
    ASSERT_EQ(faults_.size(), 2u) << "the failure after a working read is a new fault";
    EXPECT_EQ(faults_[1], faults_[0]);
}

std::unique_ptr<PortBackend> simulated(const std::string& port, const TempDir&)
{
    return std::make_unique<portio::SimulatedPort>(port);
}

// As the selector stacks them for the port at 0x278: traced, locked.
std::unique_ptr<PortBackend> layered(const std::string& port, const TempDir& dir)
{
    constexpr std::uint32_t base = 0x278;
    auto locked = std::make_unique<portio::LockedPort>(std::make_unique<portio::PortLock>(port + ".lock"),
                                                       std::make_unique<portio::SimulatedPort>(port, base));
    return std::make_unique<portio::TracingPort>(std::move(locked), dir.file("trace"));
}

// Past the end of the I/O space, where ioperm is refused to root as well:
// the refused grant of any machine, and no register is ever reached.
constexpr std::uint32_t kUngrantable = 0xFFFE;

std::unique_ptr<PortBackend> refusedDirect(const std::string&, const TempDir&)
{
    return std::make_unique<portio::DirectPort>(kUngrantable);
}

INSTANTIATE_TEST_SUITE_P(Backends, FailedRead,
                         ::testing::Values(FailingRead{"simulated_port_file_emptied", simulated, 0x37A, emptyFile,
                                                       refillFile, "/port"},
                                           FailingRead{"simulated_port_behind_trace_and_lock", layered, 0x27A,
                                                       emptyFile, refillFile, "/port"},
                                           FailingRead{"direct_access_refused", refusedDirect, kUngrantable + 2,
                                                       [](const std::string&) {}, nullptr, "0xFFFE"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
