// Reading commands: every word is checked before anything is done.
#include "Command.h"

#include "Duration.h"
#include "LinesMessages.h"
#include "PortChange.h"
#include "PortError.h"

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

using portio::sameName;

std::optional<int> pinNumber(std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '+')
        return std::nullopt;
    return number;
}

// Any of the pin table's names for the line, or the one it is printed by.
bool named(const LinePin& line, std::string_view text)
{
    return sameName(line.name, text) || (line.info && line.info->goesBy(text));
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

// 0/1, on/off, high/low, in any case.
std::optional<int> levelOf(std::string_view text)
{
    for (const auto& [word, level] : {std::pair{"0", 0}, std::pair{"1", 1}, std::pair{"off", 0}, std::pair{"on", 1},
                                      std::pair{"low", 0}, std::pair{"high", 1}})
        if (sameName(text, word))
            return level;
    return std::nullopt;
}

// A byte: 0x2A, 42 or 0b00101010.
std::optional<int> byteOf(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X' || text[1] == 'b' || text[1] == 'B')) {
        base = text[1] == 'x' || text[1] == 'X' ? 16 : 2;
        text.remove_prefix(2);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || text.front() == '-' || value > 0xFF)
        return std::nullopt;
    return value;
}

LineLevel setting(std::string_view text, std::string_view verb)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0)
        refuse(LinesMessages::badSetting(text));
    const LinePin& line = output(text.substr(0, equals), verb);
    const std::string_view value = text.substr(equals + 1);
    const std::optional<int> level = line.whole() ? byteOf(value) : levelOf(value);
    if (!level)
        refuse(line.whole() ? LinesMessages::badByte(value) : LinesMessages::badLevel(value));
    return {&line, *level};
}

long count(std::string_view text, std::string_view option)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
        refuse(LinesMessages::badCount(text, option));
    return value;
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

// check's options: --json, --timing LINE and --count N, --loopback and
// --wiring A|B. False for any other.
bool readCheckOption(Command& command, const Words& words, std::size_t& i, std::string_view verb)
{
    const std::string_view word = words[i];
    if (word == "--json") {
        command.json = true;
    } else if (word == "--loopback") {
        command.loopback = true;
    } else if (optionIs(word, "--wiring")) {
        if (word == "--wiring" && i + 1 >= words.size())
            refuse(LinesMessages::badWiring(""));
        const std::string_view value = optionValue(words, i, "--wiring", verb);
        const std::optional<portio::LoopbackPlug::Wiring> wiring = portio::LoopbackPlug::named(value);
        if (!wiring)
            refuse(LinesMessages::badWiring(value));
        command.wiring = *wiring;
    } else if (optionIs(word, "--timing")) {
        const std::string_view name = optionValue(words, i, "--timing", verb);
        const LinePin& line = output(name, "check --timing");
        if (line.whole())
            refuse(LinesMessages::timingNeedsOneLine());
        command.timingLine = &line;
    } else if (optionIs(word, "--count")) {
        command.count = count(optionValue(words, i, "--count", verb), "--count");
        command.countGiven = true;
    } else {
        return false;
    }
    return true;
}

// pulse LINE TIME (to the line's other level) or pulse LINE=VALUE TIME.
void readPulse(Command& command, Words positional, std::string_view verb)
{
    if (positional.size() < 2)
        refuse(LinesMessages::noPulse());
    if (positional.size() > 2)
        refuse(LinesMessages::extra(verb, positional[2]));
    if (positional[0].find('=') != std::string_view::npos) {
        const LineLevel to = setting(positional[0], verb);
        command.pulseLine = to.line;
        command.pulseLevel = to.level;
    } else {
        command.pulseLine = &output(positional[0], verb);
        command.pulseLevel = PortChange::kFlip;
        if (command.pulseLine->whole())
            refuse(LinesMessages::wholeNeedsValue(verb));
    }
    command.duration = duration(positional[1]);
}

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
        } else if (command.verb == Verb::Pulse && word == "--report") {
            command.report = true;
        } else if (command.verb == Verb::Set && word == "--keep") {
            command.keep = true;
        } else if (command.verb == Verb::Set && optionIs(word, "--for")) {
            command.hold = duration(optionValue(words, i, "--for", verb));
        } else if (command.verb == Verb::Watch && optionIs(word, "--interval")) {
            command.interval = duration(optionValue(words, i, "--interval", verb));
        } else if (command.verb == Verb::Watch && optionIs(word, "--num-events")) {
            command.events = count(optionValue(words, i, "--num-events", verb), "--num-events");
        } else if (command.verb == Verb::Watch && optionIs(word, "--idle-timeout")) {
            command.idle = duration(optionValue(words, i, "--idle-timeout", verb));
        } else if (command.verb != Verb::Check || !readCheckOption(command, words, i, verb)) {
            refuse(LinesMessages::unknownOption(word, verb));
        }
    }
    readPositional(command, positional, verb);
}

// The lines, settings and times after the verb (and its options).
void readPositional(Command& command, Words positional, std::string_view verb)
{
    switch (command.verb) {
    case Verb::Check:
        if (command.countGiven && !command.timingLine)
            refuse(LinesMessages::countWithoutTiming());
        if (command.loopback && command.timingLine)
            refuse(LinesMessages::loopbackWithTiming());
        [[fallthrough]];
    case Verb::List:
    case Verb::Session:
    case Verb::Exit:
    case Verb::Help:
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
            command.levels.push_back(setting(word, verb));
        if (command.keep && command.hold)
            refuse(LinesMessages::keepWithHold());
        break;
    case Verb::Toggle:
        if (positional.empty())
            refuse(LinesMessages::noToggle());
        for (std::string_view word : positional) {
            const LinePin& line = output(word, verb);
            if (line.whole())
                refuse(LinesMessages::wholeNeedsValue(verb));
            command.levels.push_back({&line, PortChange::kFlip});
        }
        break;
    case Verb::Pulse:
        readPulse(command, positional, verb);
        break;
    case Verb::Sleep:
        if (positional.size() != 1)
            refuse(positional.empty() ? LinesMessages::noSleep() : LinesMessages::extra(verb, positional[1]));
        command.duration = duration(positional[0]);
        break;
    default:
        break;
    }
}

using Verbs = std::span<const std::pair<std::string_view, Verb>>;

std::optional<Verb> verbNamed(std::string_view word, Verbs verbs)
{
    for (const auto& [name, verb] : verbs)
        if (word == name)
            return verb;
    return std::nullopt;
}

constexpr std::pair<std::string_view, Verb> kProgramVerbs[] = {
    {"list", Verb::List},   {"get", Verb::Get},         {"set", Verb::Set},     {"pulse", Verb::Pulse},
    {"watch", Verb::Watch}, {"session", Verb::Session}, {"check", Verb::Check},
};

constexpr std::pair<std::string_view, Verb> kSessionVerbs[] = {
    {"set", Verb::Set},     {"toggle", Verb::Toggle}, {"pulse", Verb::Pulse}, {"get", Verb::Get},
    {"sleep", Verb::Sleep}, {"exit", Verb::Exit},     {"help", Verb::Help},
};

} // namespace

const LinePin& Command::line(std::string_view text)
{
    const std::optional<int> pin = text.empty() ? std::nullopt : pinNumber(text);
    for (const LinePin& candidate : kLinePins)
        if (pin ? candidate.pin == *pin : named(candidate, text))
            return candidate;
    if (!pin && named(kDataByte, text))
        return kDataByte;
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
    const std::optional<Verb> verb = verbNamed(first, kProgramVerbs);
    if (!verb)
        refuse(first.substr(0, 1) == "-" ? LinesMessages::unknownOption(first, LinesMessages::kProgram)
                                         : LinesMessages::unknownVerb(first));
    command.verb = *verb;
    readArguments(command, Words(arguments).subspan(1), first);
    return command;
}

void Command::fromSessionWords(const std::vector<std::string_view>& words, Command& command)
{
    const std::optional<Verb> verb = words.empty() ? std::nullopt : verbNamed(words.front(), kSessionVerbs);
    if (!verb)
        refuse(LinesMessages::sessionVerb(words.empty() ? std::string_view() : words.front()));
    // Kept between lines: a session's command allocates nothing once warm.
    command.lines.clear();
    command.levels.clear();
    command.verb = *verb;
    readPositional(command, Words(words).subspan(1), words.front());
}
