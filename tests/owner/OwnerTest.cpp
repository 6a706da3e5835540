// The port's owner as the programs meet it: the real tenvaro-owner started
// through OwnerProcess on a simulated port, its trace and file read after.
#include "HeldPortReader.h"
#include "OwnedPort.h"
#include "OwnerProcess.h"
#include "OwnerProtocol.h"
#include "PortLayout.h"
#include "ReaderListener.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using owner::OwnedPort;
using owner::OwnerProcess;
using owner::StartedOwner;

constexpr std::uint32_t kBase = portio::PortLayout::kStandardBase;
constexpr std::uint32_t kData = kBase + portio::PortLayout::kDataOffset;
constexpr std::uint32_t kControl = kBase + portio::PortLayout::kControlOffset;
const std::vector<unsigned char> kFound = {0x5A, 0x7F, 0xE4};

std::vector<std::string> lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The descriptor of this process's socket to its owner: the one packet
// socket it holds (a socket pair's credentials are its maker's).
int ownerSocket()
{
    for (int fd = 3; fd < 1024; ++fd) {
        int type = 0;
        socklen_t length = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET)
            return fd;
    }
    return -1;
}

// The simulated port at `dir`, preset, with a trace: what the owner takes.
class OwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeBytes(sim(), kFound);
        ::setenv("TENVARO_PORTIO", "sim", 1);
        ::setenv("TENVARO_PORTIO_SIM", sim().c_str(), 1);
        ::setenv("TENVARO_PORTIO_TRACE", trace().c_str(), 1);
        ::unsetenv("TENVARO_PORT");
    }
    void TearDown() override
    {
        for (const char* name : {"TENVARO_PORTIO", "TENVARO_PORTIO_SIM", "TENVARO_PORTIO_TRACE"})
            ::unsetenv(name);
    }
    std::string sim() const { return dir.file("port"); }
    std::string trace() const { return dir.file("trace"); }

    // In a child process that ends without a word to the owner, as a crash
    // or kill -9 does: it starts the owner, reads both registers and drives
    // the data register to `data`. The child's exit status.
    int clientThatDies(std::uint8_t data)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            StartedOwner started = OwnerProcess::start("owner_test");
            if (!started.port)
                ::_exit(3);
            started.port->tryRead(kData);
            started.port->tryRead(kControl);
            started.port->write(kData, data);
            ::_exit(0); // the owner is left running: only the kernel tells it
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    TempDir dir;
};

TEST_F(OwnerTest, ServesTheProgramAndEndsWithoutATouchOnceToldTheWorkIsDone)
{
    StartedOwner started = OwnerProcess::start("owner_test");
    ASSERT_FALSE(started.start.failure) << started.start.failure->what();
    ASSERT_TRUE(started.port);
    EXPECT_EQ(started.start.base, kBase);
    EXPECT_EQ(started.port->tryRead(kData), kFound[0]);
    started.port->write(kData, 0x21);
    EXPECT_EQ(fileBytes(sim())[0], 0x21); // written before write() returned
    started.port->write(kData, kFound[0]);
    OwnedPort::done();
    started.port.reset(); // collects the owner
    EXPECT_EQ(lines(trace()), (std::vector<std::string>{"R 0x378 0x5A", "W 0x378 0x21", "W 0x378 0x5A"}));
}

TEST_F(OwnerTest, PutsThePortBackAsFirstReadWhenTheProgramEndsWithoutSayingSo)
{
    ASSERT_EQ(clientThatDies(0x33), 0);
    // The owner is no child of this process: wait for the trace's last line.
    const std::vector<std::string> restored = {"R 0x378 0x5A", "R 0x37A 0xE4", "W 0x378 0x33", "W 0x378 0x5A",
                                               "W 0x37A 0xE4"};
    for (int tries = 0; lines(trace()) != restored && tries < 20000; ++tries)
        ::usleep(1000);
    EXPECT_EQ(lines(trace()), restored);
    EXPECT_EQ(fileBytes(sim()), kFound);
}

TEST_F(OwnerTest, RefusesRequestsFromAProcessThatOnlyHasACopyOfTheSocket)
{
    StartedOwner started = OwnerProcess::start("owner_test");
    ASSERT_TRUE(started.port);
    const int socket = ownerSocket();
    ASSERT_GE(socket, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // What a process left behind would do: a write on its copy of the
        // program's socket.
        const owner::Request write{owner::Op::Write, 0x77, 0, kData};
        ::_exit(::send(socket, &write, sizeof write, 0) == ssize_t(sizeof write) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    // The owner takes requests in order: it answers the program's own read
    // after it met the stranger's write.
    EXPECT_EQ(started.port->tryRead(kData), kFound[0]);
    OwnedPort::done();
    started.port.reset();
    EXPECT_EQ(fileBytes(sim())[0], kFound[0]);
}

TEST_F(OwnerTest, AReaderOfTheSameUserSeesTheRegistersTheProgramSetWithoutTracingThem)
{
    StartedOwner started = OwnerProcess::start("owner_test");
    ASSERT_TRUE(started.port);
    started.port->tryRead(kData);
    started.port->write(kData, 0x0F);
    std::optional<owner::HeldPortReader> reader = owner::HeldPortReader::connect(::getpid());
    ASSERT_TRUE(reader);
    const auto registers = reader->read();
    ASSERT_TRUE(registers);
    EXPECT_EQ((*registers)[0], 0x0F);
    EXPECT_EQ((*registers)[1], kFound[1]);
    EXPECT_EQ((*registers)[2], kFound[2]);
    started.port->write(kData, kFound[0]);
    OwnedPort::done();
    started.port.reset();
    EXPECT_EQ(lines(trace()).size(), 3U); // the program's own accesses only
}

TEST(OwnerReaders, OnlyTheHoldersOwnUserAndRootMayRead)
{
    struct Case {
        uid_t peer, own;
        bool may;
    };
    for (const Case& c :
         {Case{1000, 1000, true}, Case{0, 1000, true}, Case{1001, 1000, false}, Case{1000, 0, false}, Case{0, 0, true}})
        EXPECT_EQ(owner::ReaderListener::mayRead(c.peer, c.own), c.may) << c.peer << " reading " << c.own << "'s";
}

TEST(OwnerReaders, NoOwnerAtAPidIsNoReader)
{
    // This process listens on no owner's name.
    EXPECT_FALSE(owner::HeldPortReader::connect(::getpid()));
}

TEST(OwnerProgram, FoundBesideTheProgramThenInstalledAndOnlyRootsWhenPrivileged)
{
    TempDir dir;
    const std::string beside = dir.file(OwnerProcess::kName);
    const std::string installed = dir.file("installed");
    writeBytes(installed, {0});
    ::chmod(installed.c_str(), 0755);
    const std::string self = dir.file("Tenvaro");
    EXPECT_EQ(OwnerProcess::find(self, false, installed), installed);
    writeBytes(beside, {0});
    ::chmod(beside.c_str(), 0755);
    EXPECT_EQ(OwnerProcess::find(self, false, installed), beside);
    // A temporary directory anyone may write is no place a privileged
    // program takes a program to run from.
    try {
        OwnerProcess::find(self, true, installed);
        FAIL() << "found a program in a directory others may write";
    } catch (const portio::PortError& refused) {
        EXPECT_EQ(refused.problem(), portio::PortError::Problem::NoOwnerProgram);
        EXPECT_EQ(refused.kind(), portio::PortError::Kind::Unavailable);
    }
}

} // namespace
