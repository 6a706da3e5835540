// Session mode: commands one a line on standard input (set, pulse, get),
// each answered with one line on standard output as soon as it is done:
// "ok", the levels asked for ("D0=1 BUSY=0"), or "error: why". A bad line
// is answered and skipped, the port untouched by it. The session ends at the
// end of the input or on an ending signal; the port is then put back by
// whoever holds it.
#pragma once

#include "LineCommands.h"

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
    };
    Answer answer(std::string_view line);

    // Reads `input` to its end (or an ending signal), writing each answer to
    // `output`. The exit code: 0, or 1 when the answers could not be written.
    int run(int input, int output);

private:
    bool handleLines(std::string& pending, int output, int& signal);

    LineCommands& commands_;
    EndSignals& signals_;
    // Used again for every line.
    std::vector<std::string_view> words_;
    Command parsed_;
};
