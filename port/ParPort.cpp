// Line table, mask application, and the record/restore of the port.
#include "ParPort.h"

#include "Db25Pinout.h"
#include "FaultReport.h"
#include "PortIO.h"
#include "PortMessages.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// How a line's mask is applied. The port inverts control bits 0, 1 and 3
// between register and connector, so those lines apply their masks the other
// way round and every line ends up with "1 = pin high".
enum class Kind { Data, PlainControl, InvertedControl };

struct Line {
    Kind kind;
    std::uint8_t offMask;
    std::uint8_t onMask;
};

// Line `line`'s masks, from the connector's pin table.
constexpr Line lineOf(std::uint32_t line)
{
    using portio::Db25Pinout;
    const portio::PinInfo& pin = Db25Pinout::pin(Db25Pinout::kLinePins[line]);
    const auto others = std::uint8_t(~pin.mask);
    if (pin.reg == portio::PortRegister::Data)
        return {Kind::Data, others, pin.mask};
    return pin.inverted ? Line{Kind::InvertedControl, pin.mask, others} : Line{Kind::PlainControl, others, pin.mask};
}

template <std::size_t... line>
constexpr std::array<Line, sizeof...(line)> linesOf(std::index_sequence<line...>)
{
    return {lineOf(line)...};
}

constexpr std::array<Line, ParPort::kLineCount> kLines = linesOf(std::make_index_sequence<ParPort::kLineCount>());
static_assert(portio::Db25Pinout::kLinePins.size() == ParPort::kLineCount);

// Status inputs at pins 10 (ack), 11 (busy), 12 (paper end), 13 (select) and
// 15 (error). The fifth is bit 3, the one standard status input the first
// four leave out; bit 2 is no input pin at all.
template <std::size_t... input>
constexpr std::array<std::uint8_t, sizeof...(input)> statusMasksOf(std::index_sequence<input...>)
{
    return {portio::Db25Pinout::pin(portio::Db25Pinout::kStatusPins[input]).mask...};
}

constexpr std::array<std::uint8_t, ParPort::kStatusInputs> kStatusMasks =
    statusMasksOf(std::make_index_sequence<ParPort::kStatusInputs>());
static_assert(portio::Db25Pinout::kStatusPins.size() == ParPort::kStatusInputs);

// The three standard bases; the first is replaced by the port given.
constexpr std::uint32_t kBases[3] = {0x378, 0x278, 0x3BC};
static_assert(kBases[0] == portio::PortLayout::kStandardBase);

} // namespace

ParPort::ParPort(Start start, std::uint32_t base)
    : ParPort(Unopened{})
{
    Open(base, start);
}

ParPort::ParPort(Unopened)
    : portIndex(0)
    , lastRead(0) // nothing read yet; zero rather than indeterminate
    , dataRecorded(false)
    , controlRecorded(false)
    , lastReadFailed(false)
{
    std::copy(std::begin(kBases), std::end(kBases), baseAddress);
    for (std::uint32_t line = 0; line < kLineCount; ++line) {
        offMask[line] = kLines[line].offMask;
        onMask[line] = kLines[line].onMask;
    }
    std::copy(std::begin(kStatusMasks), std::end(kStatusMasks), statusMask);
    savedData = 0;
    savedControl = 0;
}

void ParPort::Open(std::uint32_t base, Start start)
{
    baseAddress[0] = base;
    if (start == Start::ReadOnly || restoreState.load() != kNotRecorded)
        return;
    savedData = DlPortReadPortUchar(base + kDataOffset);
    dataRecorded = !DlPortReadFailed();
    savedControl = DlPortReadPortUchar(base + kControlOffset);
    controlRecorded = !DlPortReadFailed();
    restoreState.store(kRecorded);
    if (const std::string fault = StartFault(); !fault.empty())
        portio::reportFault(fault);
    if (start == Start::AsFound)
        return;
    // All data pins low; strobe low, auto feed high, initialise high,
    // select in high; control bits 4 to 7 cleared.
    DlPortWritePortUchar(base + kDataOffset, 0x00);
    DlPortWritePortUchar(base + kControlOffset, 0x05);
}

ParPort::~ParPort() { Restore(); }

bool ParPort::claimRestore() noexcept
{
    int recorded = kRecorded;
    return restoreState.compare_exchange_strong(recorded, kRestored);
}

void ParPort::Restore()
{
    if (!claimRestore())
        return;
    // Always the port the saved values were read from.
    portIndex = 0;
    const std::uint32_t base = baseAddress[portIndex];
    if (dataRecorded)
        DlPortWritePortUchar(base + kDataOffset, savedData);
    if (controlRecorded)
        DlPortWritePortUchar(base + kControlOffset, savedControl);
    tellRestored();
    if (const std::string left = EndFault(); !left.empty())
        portio::reportFault(left);
}

std::vector<std::uint32_t> ParPort::unrecorded() const
{
    std::vector<std::uint32_t> registers;
    if (!dataRecorded)
        registers.push_back(baseAddress[0] + kDataOffset);
    if (!controlRecorded)
        registers.push_back(baseAddress[0] + kControlOffset);
    return registers;
}

std::string ParPort::EndFault() const
{
    const std::vector<std::uint32_t> left = unrecorded();
    return left.empty() ? "" : portio::notRestoredMessage(left);
}

std::string ParPort::StartFault() const
{
    if (restoreState.load() == kNotRecorded)
        return "";
    const std::vector<std::uint32_t> left = unrecorded();
    return left.empty() ? "" : portio::notRecordedMessage(left);
}

void ParPort::RestoreFromSignal() noexcept
{
    if (!claimRestore())
        return;
    const std::uint32_t base = baseAddress[0];
    if (dataRecorded)
        DlPortWritePortUcharFromSignal(base + kDataOffset, savedData);
    if (controlRecorded)
        DlPortWritePortUcharFromSignal(base + kControlOffset, savedControl);
    tellRestored();
}

void ParPort::Keep() noexcept
{
    if (claimRestore())
        tellRestored();
}

void ParPort::tellRestored() noexcept
{
    if (RestoredNotice notice = restoredNotice.load())
        notice();
}

void ParPort::SetLine(std::uint32_t line, std::int32_t state)
{
    if (line >= kLineCount)
        return;
    const Kind kind = kLines[line].kind;
    const std::uint32_t address = baseAddress[portIndex] + (kind == Kind::Data ? kDataOffset : kControlOffset);

    lastRead = InPort(address);
    // Without the register's content the other lines' levels are unknown:
    // writing a guess back would drive pins nobody asked for.
    lastReadFailed = DlPortReadFailed();
    if (lastReadFailed)
        return;
    std::uint8_t value;
    const bool inverted = kind == Kind::InvertedControl;
    if (state == 0)
        value = inverted ? (lastRead | offMask[line]) : (lastRead & offMask[line]);
    else if (state == 1)
        value = inverted ? (lastRead & onMask[line]) : (lastRead | onMask[line]);
    else
        return;
    OutPort(address, value);
}

std::int32_t ParPort::ReadLine(std::uint32_t line)
{
    if (line >= kLineCount)
        return -1;
    const Kind kind = kLines[line].kind;
    lastRead = InPort(baseAddress[portIndex] + (kind == Kind::Data ? kDataOffset : kControlOffset));
    lastReadFailed = DlPortReadFailed();
    if (lastReadFailed)
        return -1;
    // An inverted line's bit is the one its off mask sets; the others' the
    // one their on mask sets.
    if (kind == Kind::InvertedControl)
        return (lastRead & offMask[line]) == 0 ? 1 : 0;
    return (lastRead & onMask[line]) != 0 ? 1 : 0;
}

std::uint8_t ParPort::ReadStatus(std::uint32_t input)
{
    lastRead = InPort(baseAddress[portIndex] + kStatusOffset);
    lastReadFailed = DlPortReadFailed();
    if (input < kStatusInputs)
        return (lastRead & statusMask[input]) != 0 ? 1 : 0;
    return lastRead;
}

std::uint8_t ParPort::InPort(std::uint32_t address) { return DlPortReadPortUchar(address); }

void ParPort::OutPort(std::uint32_t address, std::uint8_t value) { DlPortWritePortUchar(address, value); }
