// One command's lines as one change per register: the bits it drives and
// flips, the port's inversions undone, and the change that puts them back.
#include "PortChange.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using portio::PortRegister;

const LinePin& pin(int number) { return kLinePins[std::size_t(number - 1)]; }

struct Row {
    const char* name;
    std::vector<std::pair<const LinePin*, int>> settings;
    std::uint8_t data, control;       // as found
    std::uint8_t newData, newControl; // after the change
    bool touchesData, touchesControl;
};

TEST(PortChange, EveryLineOfACommandLandsInOneValuePerRegister)
{
    const Row rows[] = {
        {"three data lines", {{&pin(3), 1}, {&pin(5), 1}, {&pin(7), 1}}, 0x00, 0xE4, 0x2A, 0xE4, true, false},
        {"inverted strobe low sets its bit", {{&pin(1), 0}}, 0x00, 0xE4, 0x00, 0xE5, false, true},
        {"init low clears its bit", {{&pin(16), 0}}, 0x00, 0xE4, 0x00, 0xE0, false, true},
        {"select in high clears its bit", {{&pin(17), 1}}, 0x00, 0xEC, 0x00, 0xE4, false, true},
        {"both registers", {{&pin(9), 1}, {&pin(14), 0}}, 0x5A, 0xE4, 0xDA, 0xE6, true, true},
        {"the byte", {{&kDataByte, 0x2A}}, 0x5A, 0xE4, 0x2A, 0xE4, true, false},
        {"the byte, then one line over it", {{&kDataByte, 0x00}, {&pin(2), 1}}, 0xFF, 0xE4, 0x01, 0xE4, true, false},
        {"a later level replaces an earlier", {{&pin(2), 1}, {&pin(2), 0}}, 0x01, 0xE4, 0x00, 0xE4, true, false},
        {"flips", {{&pin(2), PortChange::kFlip}, {&pin(1), PortChange::kFlip}}, 0x5A, 0xE4, 0x5B, 0xE5, true, true},
    };
    for (const Row& row : rows) {
        PortChange change;
        for (const auto& [line, value] : row.settings)
            change.add(*line, value);
        EXPECT_EQ(change.touches(PortRegister::Data), row.touchesData) << row.name;
        EXPECT_EQ(change.touches(PortRegister::Control), row.touchesControl) << row.name;
        EXPECT_EQ(change.applied(PortRegister::Data, row.data), row.newData) << row.name;
        EXPECT_EQ(change.applied(PortRegister::Control, row.control), row.newControl) << row.name;
        // Undone from what was found, only the bits it touched go back.
        const PortChange back = change.undoing(row.data, row.control);
        EXPECT_EQ(back.applied(PortRegister::Data, row.newData), row.data) << row.name;
        EXPECT_EQ(back.applied(PortRegister::Control, row.newControl), row.control) << row.name;
    }
}

TEST(PortChange, UndoingLeavesBitsItDidNotTouch)
{
    PortChange change;
    change.add(pin(2), 1); // D0
    const PortChange back = change.undoing(0x00, 0xE4);
    // D4 went high meanwhile: it stays high, D0 goes back low.
    EXPECT_EQ(back.applied(PortRegister::Data, 0x11), 0x10);
    EXPECT_FALSE(back.touches(PortRegister::Control));
}

} // namespace
