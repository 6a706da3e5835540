// check --timing: the port taken through each way this user can reach it
// (ppdev, direct; the simulated port with TENVARO_PORTIO=sim; only the way
// TENVARO_PORTIO names when it names one), one after the other; through
// each, the one line named is written N times, each write timed from its
// start to its return, and pulsed at 1 ms as pulse does, each pulse's width
// beyond 1 ms kept. Each way's port is recorded, guarded and put back as
// found before the next is taken.
#pragma once

#include "EndSignals.h"
#include "LinePins.h"

#include <chrono>
#include <string>
#include <vector>

class PortTiming {
public:
    static constexpr long kMostPulses = 100;
    static constexpr std::chrono::milliseconds kPulseWidth{1};

    struct Way {
        std::string name;    // "direct", "ppdev", "sim"
        std::string refused; // why the port could not be had this way; empty when it was
        std::vector<std::chrono::nanoseconds> writes;
        std::vector<std::chrono::nanoseconds> pulseErrors; // width minus kPulseWidth
        bool readFailed = false;                           // a register could not be read: the writes stopped there
        int signal = 0; // an ending signal stopped the measuring; the port is back all the same
    };

    PortTiming(const LinePin& line, long writes, EndSignals& signals)
        : line_(line)
        , writes_(writes)
        , signals_(signals)
    {
    }

    // The ways to try, from TENVARO_PORTIO's value (null when unset).
    static std::vector<std::string> ways(const char* mode);

    // Measures through each way; stops after a way a signal cut short.
    // Throws portio::PortError for a variable set wrong or root that could
    // not be given up, as every command does.
    std::vector<Way> run(const std::vector<std::string>& ways);

private:
    void measure(Way& way);

    const LinePin& line_;
    long writes_;
    EndSignals& signals_;
};
