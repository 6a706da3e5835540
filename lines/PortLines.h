// The port's registers as tenvaro-lines reads and writes them, through the
// line controller's port access: a moment's reading of the registers some
// lines need, each read once; and a change applied with one read and at most
// one write per register, data before control. Every register is read before
// it is written: the port itself is the only record of the other lines.
#pragma once

#include "LinePins.h"
#include "PortChange.h"

#include <cstdint>
#include <optional>
#include <vector>

class ParPort;

// The three registers as read at one moment (a register not read is 0).
struct RegisterValues {
    std::uint8_t data = 0;
    std::uint8_t status = 0;
    std::uint8_t control = 0;

    std::uint8_t of(portio::PortRegister reg) const
    {
        return reg == portio::PortRegister::Data ? data : reg == portio::PortRegister::Status ? status : control;
    }
};

class PortLines {
public:
    explicit PortLines(ParPort& controller)
        : controller_(controller)
    {
    }

    // Each register `lines` need, read once: data, status, control in
    // turn. Nothing when a read failed.
    std::optional<RegisterValues> read(const std::vector<const LinePin*>& lines);
    // A line's pin level (0 or 1), every inversion undone; DATA's byte.
    static int level(const LinePin& line, const RegisterValues& values);
    // Reads each register `change` touches (data, then control), then
    // writes each whose value changes, data first. False, with nothing
    // written, when a read failed. `before` gets the values read.
    bool apply(const PortChange& change, RegisterValues* before = nullptr);

    // apply in two steps, for a write that must come at a given moment: the
    // reads first (nothing when one failed), the writes when it is time.
    struct Planned {
        RegisterValues found;
        RegisterValues wanted;
    };
    std::optional<Planned> plan(const PortChange& change);
    void carryOut(const Planned& planned);

private:
    std::optional<std::uint8_t> readRegister(portio::PortRegister reg);
    void writeRegister(portio::PortRegister reg, std::uint8_t value);

    ParPort& controller_;
};
