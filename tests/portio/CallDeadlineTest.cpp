// The bound on a blocking call: a read nobody answers fails with EINTR once
// the delay is over, a call that returns in time is left alone, and a
// signal someone else sends meanwhile still reaches the handler the program
// had set for it.
#include "CallDeadline.h"

#include "Pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::atomic<int> caught{0};
void count(int) { ++caught; }

// The program's own handler for SIGALRM while a test runs, put back after.
class OwnHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        caught = 0;
        struct sigaction action = {};
        action.sa_handler = count;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &previous_);
    }
    void TearDown() override { ::sigaction(SIGALRM, &previous_, nullptr); }

    struct sigaction previous_ = {};
};

TEST_F(OwnHandler, AReadNobodyAnswersIsInterruptedOnceTheDelayIsOver)
{
    Pipe pipe;
    char byte = 0;
    ssize_t got = 0;
    int error = 0;
    bool expired = false;
    {
        const portio::CallDeadline deadline(50ms);
        got = ::read(pipe.read.get(), &byte, 1);
        error = errno;
        expired = deadline.expired();
    }
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_TRUE(expired);
    EXPECT_EQ(caught, 0) << "the deadline's own signal reached the program's handler";
}

TEST_F(OwnHandler, ACallThatReturnsInTimeIsLeftAloneAndNothingFiresAfter)
{
    Pipe pipe;
    ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);
    char byte = 0;
    {
        const portio::CallDeadline deadline(20ms);
        EXPECT_EQ(::read(pipe.read.get(), &byte, 1), 1);
        EXPECT_FALSE(deadline.expired());
    }
    // Past the delay, with the deadline gone: its timer went with it.
    Pipe quiet;
    ASSERT_EQ(::write(quiet.write.get(), "y", 1), 1);
    timespec pause{0, 60'000'000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
    EXPECT_EQ(caught, 0);
}

TEST_F(OwnHandler, SomeoneElsesSignalMeanwhileReachesTheProgramsHandler)
{
    {
        const portio::CallDeadline deadline(1s);
        ::raise(SIGALRM);
        EXPECT_FALSE(deadline.expired());
    }
    EXPECT_EQ(caught, 1);
    ::raise(SIGALRM);
    EXPECT_EQ(caught, 2) << "the program's handler is back in place";
}

} // namespace
