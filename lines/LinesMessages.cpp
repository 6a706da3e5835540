// tenvaro-lines' own wording.
#include "LinesMessages.h"

#include "LineNames.h"
#include "LinePins.h"
#include "PortMessages.h"
#include "PrintableText.h"

#include <cerrno>
#include <cstring>

namespace LinesMessages {

namespace {

using portio::PinRole;

// The names, as the pin table gives them.
std::string lineForms()
{
    const std::string data(kDataByte.name);
    return LineNames::dataRange() + ", " + data + " (the byte), " + LineNames::names(PinRole::Output) + " (outputs), " +
           LineNames::names(PinRole::Input) + " (inputs), the pin monitor's " +
           LineNames::otherLabels(PinRole::Output) + ", " + LineNames::otherLabels(PinRole::Input) + ", or pins " +
           LineNames::pinNumbers(false);
}
constexpr const char* kLevelForms = "0, 1, off, on, low or high";
constexpr const char* kByteForms = "0 to 255 in hex, decimal or binary (0x2A, 42, 0b00101010)";
constexpr const char* kDurationForms = "a number with the unit us, ms or s, from 1us to 86400s (such as 500us, 10ms, "
                                       "1.5s)";

std::string quoted(std::string_view text) { return "\"" + portio::printable(text) + "\""; }

// A refusal's two lines: what is wrong, then what is taken instead.
std::string refusal(const std::string& problem, const std::string& fix) { return problem + "\n" + fix; }

constexpr const char* kVerbs = "the commands are list, get, set, pulse, watch, session and check";
constexpr const char* kLinesListed = "a line is a pin 1-17 or its name: tenvaro-lines --help lists them";

} // namespace

std::string usage()
{
    return "Usage: tenvaro-lines COMMAND [ARGUMENTS]\n"
           "Sets and reads the lines of a PC parallel port, and puts the port back as it found it.\n"
           "\n"
           "Commands:\n"
           "  list                         the ports the kernel lists, who holds them, how they can be reached\n"
           "  get [LINE...]                the lines' pin levels (all 17 when none is named), read at once\n"
           "  set [--for TIME | --keep] LINE=LEVEL...\n"
           "                               sets the lines at once (one write per register, data first) and\n"
           "                               holds them until a signal (or TIME), then restores the port;\n"
           "                               --keep leaves them set and exits at once\n"
           "  pulse [--report] LINE[=LEVEL] TIME\n"
           "                               drives the line to the other level (or LEVEL) for TIME, then back;\n"
           "                               --report prints when its first and last writes returned, and the width\n"
           "  watch [--interval TIME] [--num-events N] [--idle-timeout TIME] [LINE...]\n"
           "                               prints each change of the lines (the five inputs when none is\n"
           "                               named) with a monotonic time stamp, until a signal, N changes,\n"
           "                               TIME without one, or its reader going away\n"
           "  session                      reads set, toggle, pulse, get, sleep, exit and help one a line\n"
           "                               from standard input, answers each with one line; restores at its end\n"
           "  check [--json]               every way to a port this machine has: ports, who holds them, how\n"
           "                               this user and root reach them, cards no driver took, USB adapters\n"
           "  check --timing LINE [--count N] [--json]\n"
           "                               writes LINE N times (1000) through each way this user reaches the\n"
           "                               port, then pulses it at 1 ms: latency and pulse error; restores\n"
           "  check --loopback [--wiring A|B] [--json]\n"
           "                               with a loopback plug in the port: drives each of its outputs high\n"
           "                               and low, and says whether each wire is right, stuck or crossed\n"
           "\n"
           "Options: --help, --version.\n"
           "LINE: " +
           lineForms() + "; set and pulse take the outputs only.\n" +
           "LEVEL: 0, off or low (pin low); 1, on or high (pin high).  DATA=BYTE: " + kByteForms +
           ".\nTIME: " + kDurationForms +
           ".\n"
           "The port: TENVARO_PORT, TENVARO_PORTIO, TENVARO_PORTIO_SIM, TENVARO_PORTIO_TRACE, as for Tenvaro.\n"
           "With no TENVARO_PORTIO, only a real port: the simulated one only with TENVARO_PORTIO=sim.\n"
           "Exit status: 0 done, 1 the port cannot be had or failed, 2 a bad command line or variable,\n"
           "3 check --loopback found a wire that is not right.\n"
           "See tenvaro-lines(1).\n";
}

std::string noVerb() { return refusal("no command given", kVerbs); }

std::string unknownVerb(std::string_view verb) { return refusal("unknown command " + quoted(verb), kVerbs); }

std::string unknownOption(std::string_view option, std::string_view verb)
{
    return refusal("unknown option " + quoted(option) + " for " + std::string(verb),
                   "tenvaro-lines " + std::string(verb) + " --help lists its options");
}

std::string unknownLine(std::string_view text) { return refusal("unknown line " + quoted(text), kLinesListed); }

std::string inputLine(std::string_view name, int pin, std::string_view verb)
{
    return refusal(std::string(name) + ", pin " + std::to_string(pin) + ", is a status input, which " +
                       std::string(verb) + " cannot drive",
                   std::string(verb) + " takes the output lines only: tenvaro-lines --help lists them");
}

std::string badSetting(std::string_view text)
{
    return refusal("bad setting " + quoted(text), "set takes LINE=LEVEL, such as D0=1, 17=off or DATA=0x2A");
}

std::string badLevel(std::string_view text)
{
    return refusal("bad level " + quoted(text), "a level is " + std::string(kLevelForms));
}

std::string badByte(std::string_view text)
{
    return refusal("bad byte " + quoted(text), "DATA takes " + std::string(kByteForms));
}

std::string badCount(std::string_view text, std::string_view option)
{
    return refusal("bad count " + quoted(text), std::string(option) + " takes a whole number from 1, such as 2");
}

std::string noToggle() { return refusal("toggle needs at least one LINE", "such as toggle D0"); }

std::string noSleep() { return refusal("sleep needs a TIME", "such as sleep 10ms"); }

std::string wholeNeedsValue(std::string_view verb)
{
    return refusal(std::string(verb) + " DATA needs its byte",
                   "such as " + std::string(verb) + " DATA=0x2A" + (verb == "pulse" ? " 10ms" : ""));
}

std::string sessionHelp()
{
    return "set LINE=LEVEL..., toggle LINE..., pulse LINE[=LEVEL] TIME, get [LINE...], sleep TIME, exit, help";
}

std::string sessionEnded(SessionEnd why, int signal)
{
    switch (why) {
    case SessionEnd::EndOfInput:
        return "session ended: end of input; the port is put back";
    case SessionEnd::Exit:
        return "session ended: exit; the port is put back";
    case SessionEnd::ReaderGone:
        return "session ended: nobody reads its answers any more; the port is put back";
    default:
        return std::string("session ended: ") + ::strsignal(signal) + "; the port is put back";
    }
}

std::string badDuration(std::string_view text)
{
    return refusal("bad time " + quoted(text), "a time is " + std::string(kDurationForms));
}

std::string noSettings() { return refusal("set needs at least one LINE=LEVEL", "such as set D0=1"); }

std::string noPulse() { return refusal("pulse needs a LINE and a TIME", "such as pulse D0 10ms"); }

std::string noOptionValue(std::string_view verb, std::string_view option)
{
    const std::string name(option);
    const std::string value = option == "--timing"                              ? "a LINE, such as " + name + " D0"
                              : option == "--num-events" || option == "--count" ? "a number, such as " + name + " 2"
                                                                                : "a TIME, such as " + name + " 10ms";
    return refusal(std::string(verb) + "'s " + name + " needs its value", "give " + value);
}

std::string lineTooLong() { return "a line longer than 64 KiB, skipped"; }

std::string extra(std::string_view verb, std::string_view text)
{
    return refusal("unexpected argument " + quoted(text) + " after " + std::string(verb) + "'s arguments",
                   "tenvaro-lines " + std::string(verb) + " --help lists what it takes");
}

std::string timingNeedsOneLine()
{
    return refusal("check --timing writes one output line, not DATA", "such as --timing D0");
}

std::string countWithoutTiming()
{
    return refusal("--count is the number of writes of --timing", "such as --timing D0 --count 1000");
}

std::string keepWithHold()
{
    return refusal("--keep and --for exclude each other: kept lines are never put back", "give one of them");
}

std::string sessionVerb(std::string_view verb)
{
    return refusal("unknown command " + quoted(verb), "a session takes set, toggle, pulse, get, sleep, exit and help");
}

std::string loopbackWithTiming()
{
    return refusal("--loopback and --timing are two checks", "run tenvaro-lines check once for each");
}

std::string badWiring(std::string_view text)
{
    return refusal("unknown wiring " + quoted(text), "--wiring takes A, the default, or B");
}

std::string checkStopped(int signal)
{
    if (signal)
        return std::string("ended by ") + ::strsignal(signal) + " before the check was over; the port is put back";
    return "the port's register could not be read, so the check stopped; the port is put back";
}

std::string readFailed() { return "the port's register could not be read, so nothing was written"; }

std::string endedBySignal(int signal)
{
    return std::string("ended by ") + ::strsignal(signal) + " before the pulse was over; the port is put back";
}

std::string ppdevAccess(const std::string& device, int error)
{
    const std::string name = portio::printable(device);
    if (error == 0)
        return "ppdev through " + name;
    if (error == ENOENT)
        return "no ppdev: " + name + " is missing: sudo modprobe ppdev";
    if (error == EACCES || error == EPERM)
        return "no ppdev: " + name + " is not open to this user: sudo adduser $USER lp";
    return "no ppdev: " + name + ": " + ::strerror(error);
}

std::string directAccess(bool permitted)
{
    return permitted ? "direct (root or CAP_SYS_RAWIO)" : "no direct (needs root or CAP_SYS_RAWIO)";
}

std::string noPortsListed() { return portio::noPortListed().text(); }

} // namespace LinesMessages
