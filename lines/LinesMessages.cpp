// tenvaro-lines' own wording.
#include "LinesMessages.h"

#include "PrintableText.h"

#include <cerrno>
#include <cstring>

namespace LinesMessages {

namespace {

constexpr const char* kOutputForms = "D0-D7, STROBE, AUTOFX, INIT, SLCTIN, or pins 1-9, 14, 16, 17";
constexpr const char* kLineForms = "D0-D7, STROBE, AUTOFX, INIT, SLCTIN (outputs), ACK, BUSY, PAPER-OUT, SELECT, "
                                   "ERROR (inputs), or their pin numbers 1-17";
constexpr const char* kDurationForms = "a number with the unit us, ms or s, from 1us to 86400s (such as 500us, 10ms, "
                                       "1.5s)";

std::string quoted(std::string_view text) { return "\"" + portio::printable(text) + "\""; }

} // namespace

std::string usage()
{
    return "Usage: tenvaro-lines COMMAND [ARGUMENTS]\n"
           "Sets and reads the lines of a PC parallel port, and puts the port back as it found it.\n"
           "\n"
           "Commands:\n"
           "  list                         the ports the kernel lists, who holds them, how they can be reached\n"
           "  get [LINE...]                the lines' pin levels (all 17 when none is named)\n"
           "  set [--for TIME | --keep] LINE=LEVEL...\n"
           "                               sets the lines and holds them until a signal (or TIME), then\n"
           "                               restores the port; --keep leaves them set and exits at once\n"
           "  pulse LINE TIME              drives the line to the other level for TIME, then back\n"
           "  watch [--interval TIME] [LINE...]\n"
           "                               prints each change of the lines (the five inputs when none is\n"
           "                               named) with a monotonic time stamp, until a signal\n"
           "  session                      reads set, pulse and get commands one a line from standard\n"
           "                               input, answers each with one line; restores at its end\n"
           "\n"
           "Options: --help, --version.\n"
           "LINE: " +
           std::string(kLineForms) + "; set and pulse take the outputs only.\n" +
           "LEVEL: 0 (pin low) or 1 (pin high).  TIME: " + kDurationForms +
           ".\n"
           "The port: TENVARO_PORT, TENVARO_PORTIO, TENVARO_PORTIO_SIM, TENVARO_PORTIO_TRACE, as for Tenvaro.\n"
           "Exit status: 0 done, 1 the port cannot be had, 2 a bad command line or variable.\n"
           "See tenvaro-lines(1).\n";
}

std::string noVerb() { return "no command given; the commands are list, get, set, pulse, watch and session"; }

std::string unknownVerb(std::string_view verb)
{
    return "unknown command " + quoted(verb) + "; the commands are list, get, set, pulse, watch and session";
}

std::string unknownOption(std::string_view option, std::string_view verb)
{
    return "unknown option " + quoted(option) + " for " + std::string(verb) +
           " (set takes --for TIME or --keep, watch takes --interval TIME; every command takes --help)";
}

std::string unknownLine(std::string_view text) { return "unknown line " + quoted(text) + "; a line is " + kLineForms; }

std::string inputLine(std::string_view name, int pin, std::string_view verb)
{
    return std::string(name) + " (pin " + std::to_string(pin) + ") is a status input, which " + std::string(verb) +
           " cannot drive; " + std::string(verb) + " takes the output lines " + kOutputForms;
}

std::string badSetting(std::string_view text)
{
    return "bad setting " + quoted(text) + "; set takes LINE=LEVEL, such as D0=1 or 17=0";
}

std::string badLevel(std::string_view text)
{
    return "bad level " + quoted(text) + "; a level is 0 (pin low) or 1 (pin high)";
}

std::string badDuration(std::string_view text) { return "bad time " + quoted(text) + "; a time is " + kDurationForms; }

std::string noSettings() { return "set needs at least one LINE=LEVEL, such as D0=1"; }

std::string noPulse() { return "pulse needs a LINE and a TIME, such as pulse D0 10ms"; }

std::string noOptionValue(std::string_view verb, std::string_view option)
{
    return std::string(verb) + "'s " + std::string(option) + " needs a TIME, such as " + std::string(option) + " 10ms";
}

std::string lineTooLong() { return "a line longer than 64 KiB, skipped"; }

std::string extra(std::string_view verb, std::string_view text)
{
    return "unexpected argument " + quoted(text) + " after " + std::string(verb) + "'s arguments";
}

std::string keepWithHold() { return "--keep and --for exclude each other: kept lines are never put back"; }

std::string sessionVerb(std::string_view verb)
{
    return "unknown command " + quoted(verb) + "; a session takes set LINE=LEVEL..., pulse LINE TIME and get [LINE...]";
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
        return "no ppdev: " + name + " is missing (sudo modprobe ppdev)";
    if (error == EACCES || error == EPERM)
        return "no ppdev: " + name + " is not open to this user (join group lp: sudo adduser $USER lp)";
    return "no ppdev: " + name + ": " + ::strerror(error);
}

std::string directAccess(bool permitted)
{
    return permitted ? "direct (root or CAP_SYS_RAWIO)" : "no direct (needs root or CAP_SYS_RAWIO)";
}

std::string noPortsListed()
{
    return "the kernel lists no parallel port (is parport_pc loaded? sudo modprobe parport_pc)";
}

} // namespace LinesMessages
