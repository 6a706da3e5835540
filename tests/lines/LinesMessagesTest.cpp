// tenvaro-lines' own wording keeps the shape of every message a user meets:
// a refusal is two lines, what is wrong and what is taken instead, each of
// about 100 characters, no parentheses inside parentheses; the lines said
// on their own, and a session's answers, are one line. The sentences
// themselves are not copied here.
#include "LinesMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LinesMessages;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

bool nested(const std::string& line)
{
    int depth = 0;
    for (char c : line) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth > 1)
            return true;
    }
    return false;
}

struct Said {
    const char* name;
    std::function<std::string()> text;
    std::size_t lines; // 2: a refusal and its fix; 1: a line said on its own, or a session's answer
};

std::ostream& operator<<(std::ostream& out, const Said& said) { return out << said.name; }

class EveryMessage : public ::testing::TestWithParam<Said> {};

TEST_P(EveryMessage, KeepsItsShape)
{
    const std::string text = GetParam().text();
    const std::vector<std::string> lines = linesOf(text);
    EXPECT_EQ(lines.size(), GetParam().lines) << text;
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty()) << text;
        EXPECT_LE(line.size(), 100u) << line;
        EXPECT_FALSE(nested(line)) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "an escape reached: " << line;
    }
}

// What the user typed, at its worst: long, and with a terminal control.
const std::string kTyped = "\x1b[2Jsomething-typed";

const Said kSaid[] = {
    {"noVerb", [] { return noVerb(); }, 2},
    {"unknownVerb", [] { return unknownVerb(kTyped); }, 2},
    {"unknownOption", [] { return unknownOption(kTyped, "check"); }, 2},
    {"unknownLine", [] { return unknownLine(kTyped); }, 2},
    {"inputLine", [] { return inputLine("PAPER-OUT", 12, "pulse"); }, 2},
    {"badSetting", [] { return badSetting(kTyped); }, 2},
    {"badLevel", [] { return badLevel(kTyped); }, 2},
    {"badByte", [] { return badByte(kTyped); }, 2},
    {"badCount", [] { return badCount(kTyped, "--num-events"); }, 2},
    {"noToggle", [] { return noToggle(); }, 2},
    {"noSleep", [] { return noSleep(); }, 2},
    {"wholeNeedsValue", [] { return wholeNeedsValue("pulse"); }, 2},
    {"badDuration", [] { return badDuration(kTyped); }, 2},
    {"noSettings", [] { return noSettings(); }, 2},
    {"noPulse", [] { return noPulse(); }, 2},
    {"noOptionValue_interval", [] { return noOptionValue("watch", "--idle-timeout"); }, 2},
    {"noOptionValue_timing", [] { return noOptionValue("check", "--timing"); }, 2},
    {"noOptionValue_count", [] { return noOptionValue("check", "--num-events"); }, 2},
    {"extra", [] { return extra("session", kTyped); }, 2},
    {"keepWithHold", [] { return keepWithHold(); }, 2},
    {"timingNeedsOneLine", [] { return timingNeedsOneLine(); }, 2},
    {"countWithoutTiming", [] { return countWithoutTiming(); }, 2},
    {"sessionVerb", [] { return sessionVerb(kTyped); }, 2},
    {"loopbackWithTiming", [] { return loopbackWithTiming(); }, 2},
    {"badWiring", [] { return badWiring(kTyped); }, 2},
    {"noPortsListed", [] { return noPortsListed(); }, 2},
    {"lineTooLong", [] { return lineTooLong(); }, 1},
    {"checkStopped_read", [] { return checkStopped(0); }, 1},
    {"checkStopped_signal", [] { return checkStopped(SIGTERM); }, 1},
    {"sessionHelp", [] { return sessionHelp(); }, 1},
    {"sessionEnded_input", [] { return sessionEnded(SessionEnd::EndOfInput, 0); }, 1},
    {"sessionEnded_exit", [] { return sessionEnded(SessionEnd::Exit, 0); }, 1},
    {"sessionEnded_reader", [] { return sessionEnded(SessionEnd::ReaderGone, 0); }, 1},
    {"sessionEnded_signal", [] { return sessionEnded(SessionEnd::Signal, SIGTERM); }, 1},
    {"readFailed", [] { return readFailed(); }, 1},
    {"endedBySignal", [] { return endedBySignal(SIGINT); }, 1},
    {"ppdevAccess_ok", [] { return ppdevAccess("/dev/parport0", 0); }, 1},
    {"ppdevAccess_missing", [] { return ppdevAccess("/dev/parport0", ENOENT); }, 1},
    {"ppdevAccess_refused", [] { return ppdevAccess("/dev/parport0", EACCES); }, 1},
    {"ppdevAccess_other", [] { return ppdevAccess("/dev/parport0", EIO); }, 1},
    {"directAccess", [] { return directAccess(false); }, 1},
};

INSTANTIATE_TEST_SUITE_P(Messages, EveryMessage, ::testing::ValuesIn(kSaid),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
