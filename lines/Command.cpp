// Reading commands: every word is checked before anything is done.
#include "Command.h"

#include "Duration.h"
#include "LinesMessages.h"
#include "PortError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <span>
#include <string>

namespace {

using Words = std::span<const std::string_view>;
using Verb = Command::Verb;

[[noreturn]] void refuse(const std::string& message)
{
    portio::PortFacts facts;
    facts.detail = message;
    throw portio::PortError(portio::PortError::Kind::BadConfiguration, portio::PortError::Problem::ProgramWords, facts);
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::optional<int> pinNumber(std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '+')
        return std::nullopt;
    return number;
}

const LinePin& output(std::string_view text, std::string_view verb)
{
    const LinePin& found = Command::line(text);
    if (!found.output)
        refuse(LinesMessages::inputLine(found.name, found.pin, verb));
    return found;
}

std::chrono::nanoseconds duration(std::string_view text)
{
    if (const auto parsed = Duration::parse(text))
        return *parsed;
    refuse(LinesMessages::badDuration(text));
}

LineLevel setting(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0)
        refuse(LinesMessages::badSetting(text));
    const LinePin& line = output(text.substr(0, equals), "set");
    const std::string_view level = text.substr(equals + 1);
    if (level != "0" && level != "1")
        refuse(LinesMessages::badLevel(level));
    return {&line, level == "1" ? 1 : 0};
}

// The value after an option: "--for 2s" or "--for=2s".
std::string_view optionValue(const Words& words, std::size_t& i, std::string_view name, std::string_view verb)
{
    const std::string_view word = words[i];
    if (word.size() > name.size() && word[name.size()] == '=')
        return word.substr(name.size() + 1);
    if (i + 1 >= words.size())
        refuse(LinesMessages::noOptionValue(verb, name));
    return words[++i];
}

bool optionIs(std::string_view word, std::string_view name)
{
    return word == name ||
           (word.size() > name.size() && word.substr(0, name.size()) == name && word[name.size()] == '=');
}

void readPositional(Command& command, Words positional, std::string_view verb);

// The words after the verb on the command line, options first picked out.
void readArguments(Command& command, Words words, std::string_view verb)
{
    std::vector<std::string_view> positional;
    positional.reserve(words.size());
    bool optionsEnd = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (optionsEnd || word.size() < 2 || word.substr(0, 2) != "--") {
            positional.push_back(word);
        } else if (word == "--") {
            optionsEnd = true;
        } else if (word == "--help") {
            command.verb = Verb::Help;
            return;
        } else if (command.verb == Verb::Set && word == "--keep") {
            command.keep = true;
        } else if (command.verb == Verb::Set && optionIs(word, "--for")) {
            command.hold = duration(optionValue(words, i, "--for", verb));
        } else if (command.verb == Verb::Watch && optionIs(word, "--interval")) {
            command.interval = duration(optionValue(words, i, "--interval", verb));
        } else {
            refuse(LinesMessages::unknownOption(word, verb));
        }
    }
    readPositional(command, positional, verb);
}

// The lines, settings and times after the verb (and its options).
void readPositional(Command& command, Words positional, std::string_view verb)
{
    switch (command.verb) {
    case Verb::List:
    case Verb::Session:
        if (!positional.empty())
            refuse(LinesMessages::extra(verb, positional.front()));
        break;
    case Verb::Get:
    case Verb::Watch:
        for (std::string_view word : positional)
            command.lines.push_back(&Command::line(word));
        break;
    case Verb::Set:
        if (positional.empty())
            refuse(LinesMessages::noSettings());
        command.levels.reserve(positional.size());
        for (std::string_view word : positional)
            command.levels.push_back(setting(word));
        if (command.keep && command.hold)
            refuse(LinesMessages::keepWithHold());
        break;
    case Verb::Pulse:
        if (positional.size() < 2)
            refuse(LinesMessages::noPulse());
        if (positional.size() > 2)
            refuse(LinesMessages::extra(verb, positional[2]));
        command.pulseLine = &output(positional[0], verb);
        command.duration = duration(positional[1]);
        break;
    default:
        break;
    }
}

std::optional<Verb> verbNamed(std::string_view word)
{
    static constexpr std::pair<std::string_view, Verb> kVerbs[] = {
        {"list", Verb::List},   {"get", Verb::Get},     {"set", Verb::Set},
        {"pulse", Verb::Pulse}, {"watch", Verb::Watch}, {"session", Verb::Session},
    };
    for (const auto& [name, verb] : kVerbs)
        if (word == name)
            return verb;
    return std::nullopt;
}

} // namespace

const LinePin& Command::line(std::string_view text)
{
    const std::optional<int> pin = text.empty() ? std::nullopt : pinNumber(text);
    for (const LinePin& candidate : kLinePins)
        if (pin ? candidate.pin == *pin : sameName(candidate.name, text))
            return candidate;
    refuse(LinesMessages::unknownLine(text));
}

Command Command::fromArguments(const std::vector<std::string_view>& arguments)
{
    Command command;
    if (arguments.empty())
        refuse(LinesMessages::noVerb());
    const std::string_view first = arguments.front();
    if (first == "--help" || first == "-h")
        return command;
    if (first == "--version") {
        command.verb = Verb::Version;
        return command;
    }
    const std::optional<Verb> verb = verbNamed(first);
    if (!verb)
        refuse(first.substr(0, 1) == "-" ? LinesMessages::unknownOption(first, LinesMessages::kProgram)
                                         : LinesMessages::unknownVerb(first));
    command.verb = *verb;
    readArguments(command, Words(arguments).subspan(1), first);
    return command;
}

void Command::fromSessionWords(const std::vector<std::string_view>& words, Command& command)
{
    const std::optional<Verb> verb = words.empty() ? std::nullopt : verbNamed(words.front());
    if (!verb || (*verb != Verb::Set && *verb != Verb::Pulse && *verb != Verb::Get))
        refuse(LinesMessages::sessionVerb(words.empty() ? std::string_view() : words.front()));
    // Kept between lines: a session's command allocates nothing once warm.
    command.lines.clear();
    command.levels.clear();
    command.verb = *verb;
    readPositional(command, Words(words).subspan(1), words.front());
}
