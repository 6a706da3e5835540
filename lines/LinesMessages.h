// Everything tenvaro-lines says in its own words, in one place: its usage,
// why a command line is refused (two lines: what is wrong, then the forms it
// takes; a session's answer joins them), and how the ports it lists can be
// reached. The port's own failures are told by the port layer's messages.
// Text the user typed is shown made printable. The reasons behind a refusal
// are in tenvaro-lines(1).
#pragma once

#include <string>
#include <string_view>

namespace LinesMessages {

// How the program names itself: its lines on stderr, its guard, --version.
inline constexpr const char* kProgram = "tenvaro-lines";

// --help's text.
std::string usage();

std::string noVerb();
std::string unknownVerb(std::string_view verb);
std::string unknownOption(std::string_view option, std::string_view verb);
std::string unknownLine(std::string_view text);
std::string inputLine(std::string_view name, int pin, std::string_view verb);
std::string badSetting(std::string_view text);
std::string badLevel(std::string_view text);
std::string badByte(std::string_view text);
std::string badCount(std::string_view text, std::string_view option);
std::string noToggle();
std::string noSleep();
std::string wholeNeedsValue(std::string_view verb);
std::string badDuration(std::string_view text);
std::string noSettings();
std::string noPulse();
std::string noOptionValue(std::string_view verb, std::string_view option);
std::string extra(std::string_view verb, std::string_view text);
std::string keepWithHold();
std::string timingNeedsOneLine();
std::string countWithoutTiming();
std::string sessionVerb(std::string_view verb);
std::string lineTooLong();
std::string loopbackWithTiming();
std::string badWiring(std::string_view text);
// The wiring self-test stopped before its end: a register that could not be
// read, or `signal` (0 for none).
std::string checkStopped(int signal);
// A session's answer to help: its commands, on one line.
std::string sessionHelp();

// Why a session ended, for its last line on stderr.
enum class SessionEnd { EndOfInput, Exit, ReaderGone, Signal };
std::string sessionEnded(SessionEnd why, int signal);

// A register could not be read, so nothing was written.
std::string readFailed();
// A signal ended the program before it had finished (a pulse cut short).
std::string endedBySignal(int signal);

// list: how this user reaches a port through ppdev, or why not; and directly.
std::string ppdevAccess(const std::string& device, int error);
std::string directAccess(bool permitted);
std::string noPortsListed();

} // namespace LinesMessages
