// SetLine against an independent model of the connector's pin levels, for
// every line, a spread of states and every register byte.
#include "FakePortFixture.h"

#include "Db25Pinout.h"
#include "ParPort.h"

#include <array>
#include <cstdint>

namespace {

// What the connector shows for a pair of register bytes, read through the
// connector's pin table (the controller's masks are not used).
struct Pins {
    std::array<bool, 12> level; // indexed by line
    std::uint8_t controlHighNibble;

    friend bool operator==(const Pins&, const Pins&) = default;
};

Pins pinsOf(std::uint8_t data, std::uint8_t control)
{
    using portio::Db25Pinout;
    Pins pins{};
    for (std::size_t line = 0; line < pins.level.size(); ++line) {
        const portio::PinInfo& pin = Db25Pinout::pin(Db25Pinout::kLinePins[line]);
        const std::uint8_t byte = pin.reg == portio::PortRegister::Data ? data : control;
        pins.level[line] = ((byte & pin.mask) != 0) != pin.inverted;
    }
    pins.controlHighNibble = control & 0xF0;
    return pins;
}

class SetLineProperty : public FakePortFixture {};

TEST_F(SetLineProperty, StateOneRaisesStateZeroLowersOtherwiseNothingChanges)
{
    ParPort parPort;
    for (std::uint32_t line = 0; line < 16; ++line) {
        for (std::int32_t state : {0, 1, 2, -1, 256}) {
            for (int found = 0; found < 256; ++found) {
                const auto data = std::uint8_t(found);
                const auto control = std::uint8_t(found ^ 0x5A);
                port->preset(kData, data);
                port->preset(kControl, control);
                port->clearCalls();

                parPort.SetLine(line, state);

                Pins expected = pinsOf(data, control);
                const size_t reads = line < 12 ? 1 : 0;
                const size_t writes = line < 12 && (state == 0 || state == 1) ? 1 : 0;
                if (writes)
                    expected.level[line] = state == 1;
                const Pins actual = pinsOf(port->registerValue(kData), port->registerValue(kControl));
                ASSERT_EQ(actual, expected) << "line " << line << " state " << state << " register " << found;
                ASSERT_EQ(port->calls().size(), reads + writes)
                    << "line " << line << " state " << state << " register " << found;
            }
        }
    }
}

} // namespace
