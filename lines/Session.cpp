// The session's loop: read what is there, answer every whole line.
#include "Session.h"

#include "LinesMessages.h"
#include "PortError.h"
#include "PortMessages.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void split(std::string_view line, std::vector<std::string_view>& found)
{
    found.clear();
    const char* const end = line.data() + line.size();
    for (const char* at = line.data(); at != end;) {
        if (isBlank(*at)) {
            ++at;
            continue;
        }
        const char* const start = at;
        while (at != end && !isBlank(*at))
            ++at;
        found.emplace_back(start, static_cast<std::size_t>(at - start));
    }
}

bool writeAll(int output, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(output, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::size_t kLongestLine = 64 * 1024;

} // namespace

Session::Answer Session::answer(std::string_view line)
{
    split(line, words_);
    if (words_.empty() || words_.front().front() == '#')
        return {};
    Command& parsed = parsed_;
    try {
        Command::fromSessionWords(words_, parsed);
    } catch (const portio::PortError& refused) {
        return {"error: " + portio::describe(refused).oneLine()};
    }
    // Worded only when needed: a session's command costs little more than
    // its register accesses.
    const auto failed = [] { return "error: " + LinesMessages::readFailed(); };
    switch (parsed.verb) {
    case Command::Verb::Set:
    case Command::Verb::Toggle:
        return {commands_.set(parsed.levels) ? "ok" : failed()};
    case Command::Verb::Pulse: {
        const LineCommands::Pulsed pulsed = commands_.pulse({parsed.pulseLine, parsed.pulseLevel}, parsed.duration);
        if (pulsed.signal)
            return {"error: " + LinesMessages::endedBySignal(pulsed.signal), pulsed.signal};
        return {pulsed.done ? "ok" : failed()};
    }
    case Command::Verb::Sleep:
        if (const int signal = signals_.waitUntil(EndSignals::Clock::now() + parsed.duration))
            return {"error: " + LinesMessages::endedBySignal(signal), signal};
        return {"ok"};
    case Command::Verb::Exit:
        return {"ok", 0, true};
    case Command::Verb::Help:
        return {LinesMessages::sessionHelp()};
    default: {
        const std::optional<std::string> levels = commands_.get(parsed.lines, ' ');
        return {levels ? *levels : failed()};
    }
    }
}

std::optional<Session::Ending> Session::handleLines(std::string& pending, int output)
{
    using LinesMessages::SessionEnd;
    std::size_t start = 0;
    if (skipping_) {
        // The rest of a line too long to keep, up to its newline: no command.
        const std::size_t end = pending.find('\n');
        if (end == std::string::npos) {
            pending.clear();
            return std::nullopt;
        }
        skipping_ = false;
        start = end + 1;
    }
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        const Answer reply = answer(std::string_view(pending).substr(start, end - start));
        if (!reply.text.empty() && !writeAll(output, reply.text + '\n'))
            return Ending{SessionEnd::ReaderGone};
        if (reply.signal != 0)
            return Ending{SessionEnd::Signal, reply.signal};
        if (reply.exit)
            return Ending{SessionEnd::Exit};
    }
    pending.erase(0, start);
    if (pending.size() > kLongestLine) {
        pending.clear();
        skipping_ = true;
        if (!writeAll(output, "error: " + LinesMessages::lineTooLong() + '\n'))
            return Ending{SessionEnd::ReaderGone};
    }
    return std::nullopt;
}

Session::Ending Session::run(int input, int output)
{
    using LinesMessages::SessionEnd;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const int woken = signals_.waitForInput(input, output);
        if (woken == EndSignals::kReaderGone)
            return {SessionEnd::ReaderGone};
        if (woken != 0)
            return {SessionEnd::Signal, woken};
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            if (!pending.empty())
                pending += '\n'; // the last line, unended
            return handleLines(pending, output).value_or(Ending{SessionEnd::EndOfInput});
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        if (const std::optional<Ending> ending = handleLines(pending, output))
            return *ending;
    }
}
