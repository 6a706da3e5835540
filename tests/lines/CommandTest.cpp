// Reading commands: lines by name in any case and by pin, each to the
// connector's line it stands for; every bad word refused as a bad
// configuration (exit 2) naming that word.
#include "Command.h"
#include "PortChange.h"
#include "PortError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string_view>;

Command parsed(const Words& words) { return Command::fromArguments(words); }

TEST(CommandLine, EveryLineIsFoundByItsNameInAnyCaseAndByItsPin)
{
    for (const LinePin& line : kLinePins) {
        std::string lower(line.name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(&Command::line(line.name), &line);
        EXPECT_EQ(&Command::line(lower), &line);
        EXPECT_EQ(&Command::line(std::to_string(line.pin)), &line);
    }
}

// Every name the window and the pin monitor show, in any case, is the line
// on that pin; DATA is the data register as one byte.
TEST(CommandLine, TheWindowsAndThePinMonitorsNamesAreUnderstood)
{
    const std::pair<std::string_view, int> names[] = {
        {"#STROBE", 1},    {"#strobe", 1}, {"STB", 1},     {"strobe", 1}, {"PE", 12},    {"pe", 12},
        {"PAPER-OUT", 12}, {"SEL", 13},    {"Select", 13}, {"ERR", 15},   {"error", 15}, {"AFD", 14},
        {"autofx", 14},    {"SLIN", 17},   {"SlctIn", 17}, {"init", 16},  {"d7", 9},     {"Ack", 10},
    };
    for (const auto& [name, pin] : names)
        EXPECT_EQ(Command::line(name).pin, pin) << name;
    EXPECT_EQ(&Command::line("data"), &kDataByte);
    EXPECT_TRUE(kDataByte.whole());
}

TEST(CommandLine, LevelsTakeTheirWordsAndDataTakesAByteInHexDecimalOrBinary)
{
    const std::pair<std::string_view, int> values[] = {
        {"D0=1", 1},   {"D0=on", 1},      {"D0=HIGH", 1},     {"D0=0", 0},     {"D0=Off", 0},
        {"D0=low", 0}, {"DATA=0x2A", 42}, {"DATA=0X2a", 42},  {"DATA=42", 42}, {"DATA=0b00101010", 42},
        {"DATA=0", 0}, {"DATA=255", 255}, {"DATA=0xff", 255},
    };
    for (const auto& [word, value] : values) {
        const Command command = parsed({"set", word});
        ASSERT_EQ(command.levels.size(), 1u) << word;
        EXPECT_EQ(command.levels[0].level, value) << word;
    }
}

TEST(CommandLine, PulseTakesALineToFlipOrASettingAndWatchItsEndings)
{
    const Command flip = parsed({"pulse", "D3", "1ms"});
    EXPECT_EQ(flip.pulseLevel, PortChange::kFlip);
    const Command byte = parsed({"pulse", "DATA=0x2A", "1ms"});
    EXPECT_EQ(byte.pulseLine, &kDataByte);
    EXPECT_EQ(byte.pulseLevel, 0x2A);
    const Command watch = parsed({"watch", "--num-events", "2", "--idle-timeout=1s"});
    EXPECT_EQ(watch.events, 2);
    EXPECT_EQ(watch.idle, std::chrono::seconds(1));
}

TEST(Session, TakesToggleSleepExitAndHelp)
{
    Command command;
    Command::fromSessionWords({"toggle", "D0", "afd"}, command);
    EXPECT_EQ(command.verb, Command::Verb::Toggle);
    ASSERT_EQ(command.levels.size(), 2u);
    EXPECT_EQ(command.levels[0].level, PortChange::kFlip);
    Command::fromSessionWords({"sleep", "5ms"}, command);
    EXPECT_EQ(command.verb, Command::Verb::Sleep);
    EXPECT_EQ(command.duration, std::chrono::milliseconds(5));
    Command::fromSessionWords({"exit"}, command);
    EXPECT_EQ(command.verb, Command::Verb::Exit);
    Command::fromSessionWords({"help"}, command);
    EXPECT_EQ(command.verb, Command::Verb::Help);
}

TEST(CommandLine, TheTableHasTwelveOutputsOnTheControllersLinesAndFiveInputs)
{
    std::vector<int> outputs, inputs;
    for (const LinePin& line : kLinePins)
        (line.output ? outputs : inputs).push_back(static_cast<int>(line.index));
    std::sort(outputs.begin(), outputs.end());
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(outputs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(inputs, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(CommandLine, SetReadsEverySettingInOrderWithItsOptions)
{
    const Command command = parsed({"set", "d0=1", "--for", "2ms", "17=0", "INIT=1"});
    ASSERT_EQ(command.verb, Command::Verb::Set);
    ASSERT_EQ(command.levels.size(), 3u);
    EXPECT_EQ(command.levels[0].line->pin, 2);
    EXPECT_EQ(command.levels[0].level, 1);
    EXPECT_EQ(command.levels[1].line->pin, 17);
    EXPECT_EQ(command.levels[1].level, 0);
    EXPECT_EQ(command.levels[2].line->pin, 16);
    EXPECT_EQ(command.hold, std::chrono::milliseconds(2));
    EXPECT_FALSE(command.keep);
    EXPECT_TRUE(parsed({"set", "--keep", "D1=0"}).keep);
    EXPECT_EQ(parsed({"set", "--for=1s", "D1=0"}).hold, std::chrono::seconds(1));
}

TEST(CommandLine, PulseAndWatchTakeTheirLineAndTimes)
{
    const Command pulse = parsed({"pulse", "STROBE", "10ms"});
    EXPECT_EQ(pulse.pulseLine->pin, 1);
    EXPECT_EQ(pulse.duration, std::chrono::milliseconds(10));
    const Command watch = parsed({"watch", "--interval", "5ms", "busy", "15"});
    EXPECT_EQ(watch.interval, std::chrono::milliseconds(5));
    ASSERT_EQ(watch.lines.size(), 2u);
    EXPECT_EQ(watch.lines[0]->pin, 11);
    EXPECT_EQ(watch.lines[1]->pin, 15);
}

TEST(CommandLine, HelpAnywhereAsksForHelp)
{
    EXPECT_EQ(parsed({"--help"}).verb, Command::Verb::Help);
    EXPECT_EQ(parsed({"set", "--help"}).verb, Command::Verb::Help);
    EXPECT_EQ(parsed({"--version"}).verb, Command::Verb::Version);
}

struct Refused {
    Words words;
    std::string_view shown; // the word the message must show
    bool session = false;
};

void PrintTo(const Refused& row, std::ostream* out)
{
    for (std::string_view word : row.words)
        *out << word << ' ';
    *out << (row.session ? "(session)" : "");
}

class CommandRefused : public testing::TestWithParam<Refused> {};

TEST_P(CommandRefused, AsABadConfigurationNamingTheWord)
{
    const Refused& row = GetParam();
    try {
        Command command;
        if (row.session)
            Command::fromSessionWords(row.words, command);
        else
            Command::fromArguments(row.words);
        FAIL() << "accepted";
    } catch (const portio::PortError& refused) {
        EXPECT_EQ(refused.kind(), portio::PortError::Kind::BadConfiguration);
        EXPECT_EQ(refused.exitCode(), 2);
        EXPECT_EQ(refused.problem(), portio::PortError::Problem::ProgramWords);
        // The word refused, in the program's own words (LinesMessages).
        EXPECT_NE(refused.facts().detail.find(row.shown), std::string::npos) << refused.facts().detail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandRefused,
    testing::Values(Refused{{"blink"}, "blink"}, Refused{{"set", "D9=1"}, "D9"}, Refused{{"set", "=1"}, "=1"},
                    Refused{{"set", "D0=01"}, "01"}, Refused{{"set", "D0="}, "level"}, Refused{{"set", "ACK=0"}, "ACK"},
                    Refused{{"set", "0=1"}, "0"}, Refused{{"set", "25=1"}, "25"},
                    Refused{{"pulse", "D0", "1ms", "2ms"}, "2ms"}, Refused{{"pulse", "SELECT", "1ms"}, "SELECT"},
                    Refused{{"watch", "--keep"}, "--keep"}, Refused{{"get", "--for", "1s"}, "--for"},
                    Refused{{"set", "--for"}, "--for"}, Refused{{"session", "now"}, "now"},
                    Refused{{"watch", "nothing"}, "nothing"}, Refused{{"list", "--interval=1ms"}, "--interval"},
                    Refused{{"watch"}, "watch", true}, Refused{{"set", "--keep", "D0=1"}, "--keep", true},
                    Refused{{"session"}, "session", true}, Refused{{"list"}, "list", true},
                    Refused{{"set", "DATA=0x100"}, "0x100"}, Refused{{"set", "DATA=-1"}, "-1"},
                    Refused{{"set", "DATA=0b2"}, "0b2"}, Refused{{"set", "DATA=+1"}, "+1"},
                    Refused{{"set", "DATA=on"}, "on"}, Refused{{"set", "D0=0x1"}, "0x1"},
                    Refused{{"toggle", "D0"}, "toggle"}, Refused{{"toggle", "ACK"}, "ACK", true},
                    Refused{{"toggle", "DATA"}, "DATA", true}, Refused{{"toggle"}, "toggle", true},
                    Refused{{"sleep"}, "sleep", true}, Refused{{"sleep", "1ms", "2ms"}, "2ms", true},
                    Refused{{"exit", "now"}, "now", true}, Refused{{"get", "0"}, "0"},
                    Refused{{"watch", "--num-events", "two"}, "two"}));

} // namespace
