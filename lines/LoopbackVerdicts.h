// The wiring self-test's judgement, free of any port: from what the five
// inputs read while each output of the plug was driven high and low in turn,
// each wire's verdict. An input that follows exactly its own output is right;
// one that never moves is stuck (high or low); one that follows exactly
// another output is crossed with that output's wire; anything else (it rises
// with several outputs, or against one) is mixed. No plug at all reads as
// every input stuck high, since inputs left open float high.
#pragma once

#include "LoopbackPlug.h"

#include <array>
#include <cstddef>
#include <vector>

class LoopbackVerdicts {
public:
    static constexpr std::size_t kWires = portio::LoopbackPlug::kWires;
    static constexpr int kNone = -1;

    // What the inputs read at one step: wire `driven`'s output high (kNone:
    // every output of the plug low), each wire's input level (0 or 1) in the
    // wiring's order.
    struct Reading {
        int driven = kNone;
        std::array<int, kWires> inputs{};
    };

    enum class Kind { Right, StuckHigh, StuckLow, Crossed, Mixed };

    struct Verdict {
        Kind kind = Kind::Mixed;
        // The wires whose outputs the input rose with: its own when right,
        // the other when crossed, none when stuck, those it rose with when
        // mixed.
        std::vector<std::size_t> follows;
    };

    // One verdict per wire, in the wiring's order. `readings` must hold at
    // least one step with every output low and one with each output high.
    static std::array<Verdict, kWires> judge(const std::vector<Reading>& readings);

    // Every wire right.
    static bool allRight(const std::array<Verdict, kWires>& verdicts);
    // Every input stuck high: most likely no plug in the port.
    static bool noPlug(const std::array<Verdict, kWires>& verdicts);
};
