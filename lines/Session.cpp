// The session's loop: read what is there, answer every whole line.
#include "Session.h"

#include "LinesMessages.h"
#include "PortError.h"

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
        return {std::string("error: ") + refused.what()};
    }
    // Worded only when needed: a session's command costs little more than
    // its register accesses.
    const auto failed = [] { return "error: " + LinesMessages::readFailed(); };
    switch (parsed.verb) {
    case Command::Verb::Set:
        return {commands_.set(parsed.levels) ? "ok" : failed()};
    case Command::Verb::Pulse: {
        const LineCommands::Pulsed pulsed = commands_.pulse(*parsed.pulseLine, parsed.duration);
        if (pulsed.signal)
            return {"error: " + LinesMessages::endedBySignal(pulsed.signal), pulsed.signal};
        return {pulsed.done ? "ok" : failed()};
    }
    default: {
        const std::optional<std::string> levels = commands_.get(parsed.lines, false, ' ');
        return {levels ? *levels : failed()};
    }
    }
}

bool Session::handleLines(std::string& pending, int output, int& signal)
{
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        const Answer reply = answer(std::string_view(pending).substr(start, end - start));
        if (!reply.text.empty() && !writeAll(output, reply.text + '\n'))
            return false;
        if ((signal = reply.signal) != 0)
            return true;
    }
    pending.erase(0, start);
    if (pending.size() > kLongestLine) {
        pending.clear();
        return writeAll(output, "error: " + LinesMessages::lineTooLong() + '\n');
    }
    return true;
}

int Session::run(int input, int output)
{
    std::string pending;
    char buffer[4096];
    for (int signal = 0; signal == 0;) {
        if ((signal = signals_.waitForInput(input)) != 0)
            break;
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            if (!pending.empty())
                pending += '\n'; // the last line, unended
            return handleLines(pending, output, signal) ? 0 : 1;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        if (!handleLines(pending, output, signal))
            return 1;
    }
    return 0;
}
