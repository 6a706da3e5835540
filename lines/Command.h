// One command for tenvaro-lines, as read from its command line or from a
// session's input line: what to do and with which lines, levels and times.
// Reading it touches nothing; a bad one is refused with
// portio::PortError (BadConfiguration): exit 2, the port untouched.
#pragma once

#include "LinePins.h"
#include "LoopbackPlug.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

struct LineLevel {
    const LinePin* line;
    int level; // 0 or 1; DATA's byte; PortChange::kFlip to flip the line
};

struct Command {
    enum class Verb { List, Get, Set, Pulse, Watch, Session, Check, Help, Version, Toggle, Sleep, Exit };

    Verb verb = Verb::Help;
    std::vector<const LinePin*> lines; // get, watch: empty means the default set
    std::vector<LineLevel> levels;     // set, toggle
    const LinePin* pulseLine = nullptr;
    int pulseLevel = -1;                                              // PortChange::kFlip, or the level pulsed to
    std::chrono::nanoseconds duration{0};                             // pulse, sleep
    std::optional<std::chrono::nanoseconds> hold;                     // set --for
    bool keep = false;                                                // set --keep
    bool report = false;                                              // pulse --report
    std::chrono::nanoseconds interval = std::chrono::milliseconds(1); // watch --interval
    std::optional<long> events;                                       // watch --num-events
    std::optional<std::chrono::nanoseconds> idle;                     // watch --idle-timeout
    bool json = false;                                                // check --json
    const LinePin* timingLine = nullptr;                              // check --timing LINE
    long count = 1000;                                                // check --count: writes per way
    bool countGiven = false;
    bool loopback = false;                                                 // check --loopback: the wiring self-test
    portio::LoopbackPlug::Wiring wiring = portio::LoopbackPlug::Wiring::A; // check --wiring A|B

    // The program's arguments after its name.
    static Command fromArguments(const std::vector<std::string_view>& arguments);
    // A session's input line split into words: set, toggle, pulse, get,
    // sleep, exit or help, no options; read into `command`, whose storage is
    // used again.
    static void fromSessionWords(const std::vector<std::string_view>& words, Command& command);

    // A line by any of its names (any case), DATA, or a pin number; throws
    // for anything else.
    static const LinePin& line(std::string_view text);
};
