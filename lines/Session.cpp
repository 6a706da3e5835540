// The session's loop: read what is there, answer every whole line.
#include "Session.h"

#include "LinesMessages.h"
#include "PortError.h"

#include <cerrno>
#include <unistd.h>

namespace {

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos)
            return found;
        const std::size_t end = line.find_first_of(" \t\r", at);
        found.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            return found;
        at = end;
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
    const std::vector<std::string_view> command = words(line);
    if (command.empty() || command.front().front() == '#')
        return {};
    Command parsed;
    try {
        parsed = Command::fromSessionWords(command);
    } catch (const portio::PortError& refused) {
        return {std::string("error: ") + refused.what()};
    }
    const std::string failed = "error: " + LinesMessages::readFailed();
    switch (parsed.verb) {
    case Command::Verb::Set:
        return {commands_.set(parsed.levels) ? "ok" : failed};
    case Command::Verb::Pulse: {
        const LineCommands::Pulsed pulsed = commands_.pulse(*parsed.pulseLine, parsed.duration);
        if (pulsed.signal)
            return {"error: " + LinesMessages::endedBySignal(pulsed.signal), pulsed.signal};
        return {pulsed.done ? "ok" : failed};
    }
    default: {
        const std::optional<std::string> levels = commands_.get(parsed.lines, false, ' ');
        return {levels ? *levels : failed};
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
        return writeAll(output, "error: line longer than 64 KiB, skipped\n");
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
