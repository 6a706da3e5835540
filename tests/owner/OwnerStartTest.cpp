// The owner's start message: what the program learns is what the owner had.
#include "OwnerStart.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using owner::OwnerStart;
using portio::PortError;
using portio::PortFacts;

PortError heldByLockWithCause()
{
    PortFacts cause;
    cause.path = "/run/tenvaro/tenvaro-378.lock";
    cause.operation = "open";
    PortFacts facts;
    facts.base = 0x378;
    facts.device = "/dev/parport0";
    facts.holderPid = 4242;
    facts.holderName = "Tenvaro";
    facts.holders = {"the lp printer driver (lp0)"};
    facts.listed = {0x278, 0xD010};
    facts.otherPorts = {{"/dev/parport1", 0x278, {"a program"}}};
    facts.unlistedCards = {{"0000:03:00.0", 0xD010}};
    facts.cause =
        std::make_shared<const PortError>(PortError::systemCall(PortError::Kind::Unavailable, "open", cause, EACCES));
    return {PortError::Kind::InUse, PortError::Problem::InUse, facts};
}

TEST(OwnerStart, AFailureArrivesWithItsKindProblemCodeAndFacts)
{
    OwnerStart sent;
    sent.failure = heldByLockWithCause();
    const OwnerStart got = OwnerStart::decode(sent.encode());
    ASSERT_TRUE(got.failure);
    const PortError& failure = *got.failure;
    EXPECT_EQ(failure.kind(), PortError::Kind::InUse);
    EXPECT_EQ(failure.problem(), PortError::Problem::InUse);
    EXPECT_EQ(failure.holder(), 4242);
    EXPECT_EQ(failure.facts().base, 0x378U);
    EXPECT_EQ(failure.facts().device, "/dev/parport0");
    EXPECT_EQ(failure.facts().holders, sent.failure->facts().holders);
    EXPECT_EQ(failure.facts().listed, sent.failure->facts().listed);
    ASSERT_EQ(failure.facts().otherPorts.size(), 1U);
    EXPECT_EQ(failure.facts().otherPorts[0].base, 0x278U);
    ASSERT_EQ(failure.facts().unlistedCards.size(), 1U);
    EXPECT_EQ(failure.facts().unlistedCards[0].ioBase, 0xD010U);
    ASSERT_TRUE(failure.facts().cause);
    EXPECT_EQ(failure.facts().cause->code(), sent.failure->facts().cause->code());
    EXPECT_EQ(failure.facts().cause->facts().path, "/run/tenvaro/tenvaro-378.lock");
    // The same words, made from the same facts.
    EXPECT_STREQ(failure.what(), sent.failure->what());
}

TEST(OwnerStart, APortHadArrivesWithWhatTheProgramTellsAboutIt)
{
    OwnerStart sent;
    sent.base = 0xD010;
    sent.device = "/dev/parport1";
    sent.notice = "no port: the simulated one stands in";
    sent.portNote = "drives the port at 0xD010";
    const OwnerStart got = OwnerStart::decode(sent.encode());
    EXPECT_FALSE(got.failure);
    EXPECT_EQ(got.base, 0xD010U);
    EXPECT_EQ(got.device, sent.device);
    EXPECT_EQ(got.notice, sent.notice);
    EXPECT_EQ(got.portNote, sent.portNote);
}

TEST(OwnerStart, AMessageCutShortIsRefused)
{
    OwnerStart sent;
    sent.failure = heldByLockWithCause();
    const std::string bytes = sent.encode();
    for (const std::size_t length : {std::size_t(0), std::size_t(1), bytes.size() / 2, bytes.size() - 1})
        EXPECT_THROW(OwnerStart::decode(bytes.substr(0, length)), std::length_error) << length;
}

} // namespace
