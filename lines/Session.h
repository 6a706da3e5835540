// Session mode: commands one a line on standard input (set, toggle, pulse,
// get, sleep, exit, help), each answered with one line on standard output
// as soon as it is done: "ok", the levels asked for ("D0=1 BUSY=0"), the
// commands, or "error: why". A bad line is answered and skipped, the port
// untouched by it. The session ends at the end of its input, at exit, on an
// ending signal or when nobody reads its answers any more, and says which;
// the port is then put back by whoever holds it.
#pragma once

#include "LineCommands.h"
#include "LinesMessages.h"

#include <optional>
#include <string>
#include <string_view>

class Session {
public:
    Session(LineCommands& commands, EndSignals& signals)
        : commands_(commands)
        , signals_(signals)
    {
    }

    struct Answer {
        std::string text; // without the newline; empty for a blank line, which gets none
        int signal = 0;   // an ending signal came during the command: the session ends
        bool exit = false;
    };
    Answer answer(std::string_view line);

    struct Ending {
        LinesMessages::SessionEnd why;
        int signal = 0; // for SessionEnd::Signal
    };
    // Reads `input` to its end (or exit, an ending signal, or the reader of
    // `output` gone), writing each answer to `output`.
    Ending run(int input, int output);

private:
    // Answers every whole line of `pending`; an ending, if one came.
    std::optional<Ending> handleLines(std::string& pending, int output);

    LineCommands& commands_;
    EndSignals& signals_;
    // Used again for every line.
    std::vector<std::string_view> words_;
    Command parsed_;
    // A line longer than the longest kept was skipped: what follows, up to
    // its newline, is still that line.
    bool skipping_ = false;
};
