// One command for tenvaro-lines, as read from its command line or from a
// session's input line: what to do and with which lines, levels and times.
// Reading it touches nothing; a bad one is refused with
// portio::PortError (BadConfiguration): exit 2, the port untouched.
#pragma once

#include "LinePins.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

struct LineLevel {
    const LinePin* line;
    int level; // 0 or 1
};

struct Command {
    enum class Verb { List, Get, Set, Pulse, Watch, Session, Help, Version };

    Verb verb = Verb::Help;
    std::vector<const LinePin*> lines; // get, watch: empty means the default set
    std::vector<LineLevel> levels;     // set
    const LinePin* pulseLine = nullptr;
    std::chrono::nanoseconds duration{0};                             // pulse
    std::optional<std::chrono::nanoseconds> hold;                     // set --for
    bool keep = false;                                                // set --keep
    std::chrono::nanoseconds interval = std::chrono::milliseconds(1); // watch --interval

    // The program's arguments after its name.
    static Command fromArguments(const std::vector<std::string_view>& arguments);
    // A session's input line split into words: set, pulse or get, no
    // options; read into `command`, whose storage is used again.
    static void fromSessionWords(const std::vector<std::string_view>& words, Command& command);

    // A line by name (any case) or pin number; throws for anything else.
    static const LinePin& line(std::string_view text);
};
