// How each kind of start-up failure ends the program: the exit code and
// whether it is told on stderr before any window or in the message box.
#include "PortError.h"
#include "ErrnoMessage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using portio::PortError;
using Kind = PortError::Kind;

struct KindCase {
    const char* name;
    Kind kind;
    int exitCode;
    bool onStderr;
};

class PortErrorKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(PortErrorKind, EndsTheProgramAsItsKindSays)
{
    const KindCase& c = GetParam();
    const PortError error(c.kind, "why, and how to fix it", 42);
    EXPECT_EQ(error.exitCode(), c.exitCode);
    EXPECT_EQ(error.toldOnStderr(), c.onStderr);
    EXPECT_STREQ(error.what(), "why, and how to fix it");
    // Told again as a bad configuration (the selector does so for a file
    // the user named): the message grows by the advice, the holder stays.
    const PortError retold = error.as(Kind::BadConfiguration, "; set X");
    EXPECT_STREQ(retold.what(), "why, and how to fix it; set X");
    EXPECT_EQ(retold.exitCode(), 2);
    EXPECT_EQ(retold.holder(), 42);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PortErrorKind,
                         ::testing::Values(KindCase{"BadConfiguration", Kind::BadConfiguration, 2, true},
                                           KindCase{"PrivilegesKept", Kind::PrivilegesKept, 1, true},
                                           KindCase{"Unavailable", Kind::Unavailable, 1, false},
                                           KindCase{"Held", Kind::Held, 1, false},
                                           KindCase{"InUse", Kind::InUse, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortError, AnErrnoFailureIsWordedAsEveryOtherOne)
{
    const PortError error =
        PortError::fromErrno(Kind::Unavailable, portio::Resource::ParportDevice, "open /dev/parport0", EACCES);
    EXPECT_EQ(error.what(), portio::errnoMessage(portio::Resource::ParportDevice, "open /dev/parport0", EACCES));
    EXPECT_EQ(error.kind(), Kind::Unavailable);
}

} // namespace
