// The wiring self-test's judgement, from readings made by a model of a plug
// (which output each input follows, or where it is stuck), taken in the
// order the test drives the port; and check's command line.
#include "LoopbackVerdicts.h"
#include "Command.h"
#include "PortError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = LoopbackVerdicts::Kind;
using Reading = LoopbackVerdicts::Reading;
constexpr std::size_t kWires = LoopbackVerdicts::kWires;
constexpr int kNone = LoopbackVerdicts::kNone;

// An input's level when `driven` is the one output high (kNone: all low).
using Input = std::function<int(int driven)>;

Input following(int output)
{
    return [output](int driven) { return driven == output ? 1 : 0; };
}
Input stuckAt(int level)
{
    return [level](int) { return level; };
}

// The steps LoopbackCheck takes: all low, then each output high and low again.
std::vector<Reading> readings(const std::array<Input, kWires>& inputs)
{
    std::vector<int> steps{kNone};
    for (int i = 0; i < int(kWires); ++i) {
        steps.push_back(i);
        steps.push_back(kNone);
    }
    std::vector<Reading> all;
    for (int driven : steps) {
        Reading reading;
        reading.driven = driven;
        for (std::size_t wire = 0; wire < kWires; ++wire)
            reading.inputs[wire] = inputs[wire](driven);
        all.push_back(reading);
    }
    return all;
}

std::array<Input, kWires> rightPlug()
{
    std::array<Input, kWires> inputs;
    for (std::size_t i = 0; i < kWires; ++i)
        inputs[i] = following(int(i));
    return inputs;
}

struct Expected {
    Kind kind;
    std::vector<std::size_t> follows;
};

void expectVerdicts(const std::array<Input, kWires>& plug, const std::array<Expected, kWires>& expected)
{
    const auto verdicts = LoopbackVerdicts::judge(readings(plug));
    for (std::size_t i = 0; i < kWires; ++i) {
        SCOPED_TRACE("wire " + std::to_string(i));
        EXPECT_EQ(verdicts[i].kind, expected[i].kind);
        EXPECT_EQ(verdicts[i].follows, expected[i].follows);
    }
}

std::array<Expected, kWires> allRight()
{
    std::array<Expected, kWires> expected;
    for (std::size_t i = 0; i < kWires; ++i)
        expected[i] = {Kind::Right, {i}};
    return expected;
}

TEST(LoopbackVerdicts, ARightPlugHasEveryWireRight)
{
    expectVerdicts(rightPlug(), allRight());
    const auto verdicts = LoopbackVerdicts::judge(readings(rightPlug()));
    EXPECT_TRUE(LoopbackVerdicts::allRight(verdicts));
    EXPECT_FALSE(LoopbackVerdicts::noPlug(verdicts));
}

TEST(LoopbackVerdicts, EachCrossingNamesItsPair)
{
    for (std::size_t a = 0; a < kWires; ++a) {
        for (std::size_t b = a + 1; b < kWires; ++b) {
            SCOPED_TRACE("crossed " + std::to_string(a) + " and " + std::to_string(b));
            auto plug = rightPlug();
            plug[a] = following(int(b));
            plug[b] = following(int(a));
            auto expected = allRight();
            expected[a] = {Kind::Crossed, {b}};
            expected[b] = {Kind::Crossed, {a}};
            expectVerdicts(plug, expected);
            EXPECT_FALSE(LoopbackVerdicts::allRight(LoopbackVerdicts::judge(readings(plug))));
        }
    }
}

TEST(LoopbackVerdicts, AStuckWireIsNamedHighOrLowAndTheOthersStayRight)
{
    for (const auto& [level, kind] : {std::pair{1, Kind::StuckHigh}, std::pair{0, Kind::StuckLow}}) {
        for (std::size_t wire = 0; wire < kWires; ++wire) {
            SCOPED_TRACE("wire " + std::to_string(wire) + " at " + std::to_string(level));
            auto plug = rightPlug();
            plug[wire] = stuckAt(level);
            auto expected = allRight();
            expected[wire] = {kind, {}};
            expectVerdicts(plug, expected);
        }
    }
}

TEST(LoopbackVerdicts, NoPlugIsEveryInputStuckHigh)
{
    std::array<Input, kWires> open;
    open.fill(stuckAt(1));
    std::array<Expected, kWires> expected;
    expected.fill({Kind::StuckHigh, {}});
    expectVerdicts(open, expected);
    const auto verdicts = LoopbackVerdicts::judge(readings(open));
    EXPECT_TRUE(LoopbackVerdicts::noPlug(verdicts));
    EXPECT_FALSE(LoopbackVerdicts::allRight(verdicts));
}

TEST(LoopbackVerdicts, AnInputNoOneOutputExplainsIsMixed)
{
    auto plug = rightPlug();
    plug[0] = [](int driven) { return driven == 0 || driven == 3 ? 1 : 0; }; // shorted to wire 3's output
    plug[2] = [](int driven) { return driven == 2 ? 0 : 1; };                // against its own output
    auto expected = allRight();
    expected[0] = {Kind::Mixed, {0, 3}};
    expected[2] = {Kind::Mixed, {0, 1, 3, 4}};
    expectVerdicts(plug, expected);
}

TEST(CheckCommand, TakesLoopbackJsonAndAWiring)
{
    using Wiring = portio::LoopbackPlug::Wiring;
    const Command plain = Command::fromArguments({"check", "--loopback"});
    EXPECT_EQ(plain.verb, Command::Verb::Check);
    EXPECT_TRUE(plain.loopback);
    EXPECT_FALSE(plain.json);
    EXPECT_EQ(plain.wiring, Wiring::A);
    const Command json = Command::fromArguments({"check", "--json", "--wiring", "b", "--loopback"});
    EXPECT_TRUE(json.json);
    EXPECT_EQ(json.wiring, Wiring::B);
    EXPECT_EQ(Command::fromArguments({"check", "--loopback", "--wiring=A"}).wiring, Wiring::A);
}

TEST(CheckCommand, RefusesWhatItDoesNotTakeBeforeThePortIsTouched)
{
    const std::vector<std::vector<std::string_view>> refused = {
        {"check", "--loopback", "D0"},
        {"check", "--loopback", "--timing", "D0"},
        {"check", "--loopback", "--wiring", "C"},
        {"check", "--loopback", "--wiring"},
        {"check", "--loopback", "--report"},
    };
    for (const auto& words : refused) {
        SCOPED_TRACE(words.back());
        try {
            (void)Command::fromArguments(words);
            ADD_FAILURE() << "taken";
        } catch (const portio::PortError& e) {
            EXPECT_EQ(e.kind(), portio::PortError::Kind::BadConfiguration);
        }
    }
}

} // namespace
